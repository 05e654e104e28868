#pragma once
// The champions list's three views over achievement rows: the best students, the champion of
// every challenge, level and language, and the strongest competitors under a filter. Read only.
//
// How their winners differ from the record rules: ranking is by best_record_sort_key, not by
// `correct` with the earlier row winning; best students group names trimmed and case-folded,
// competitors group trimmed names exactly, champions do not group by student at all.

#include "core/database/database.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zerbavo::database {

struct ChampionRow {
    Acheivment record;
    std::string challenge_name;  // canonical; a name in no alias set stays as stored
    std::int64_t level = 0;      // as stored, a null as 0
    int language = 0;            // 0 or 1; other codes read as 0

    bool operator==(const ChampionRow&) const = default;
};

// (correct, scores, questions, id), nulls as 0: the greater key is the better row, and no two
// rows share one.
using SortKey = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
SortKey best_record_sort_key(const Acheivment& record);

// `name` without leading and trailing Unicode white space.
std::string trimmed_name(std::string_view name);
// The key under which two names are one student among the best students: trimmed, then
// Unicode full case folding ("ALI" and "Ali " meet, "ß" meets "ss").
std::string student_key(std::string_view name);

// Achievement rows in id order. A non-empty canonical `challenge_name` keeps its alias set, a
// `level` other than 0 keeps that level, a `language` (0 included) keeps that exact code.
std::vector<Acheivment> filtered_achievement_records(
    Session& session, const std::optional<std::string>& challenge_name = std::nullopt,
    std::optional<int> level = std::nullopt, std::optional<int> language = std::nullopt);

ChampionRow challenge_row_from_record(const Acheivment& record);

// One row per student, best first; rows without a name are left out. `limit` 0 keeps all.
std::vector<ChampionRow> get_best_students(
    Session& session, const std::optional<std::string>& challenge_name = std::nullopt,
    std::optional<int> level = std::nullopt, std::optional<int> language = std::nullopt,
    std::size_t limit = 10);

// The best row of each challenge, level 1 to 3 and language 0 and 1 that has one, in that order.
std::vector<ChampionRow> get_keyboard_champions(Session& session);

// Best first, no limit. With a challenge filter one row per exact trimmed name, every unnamed
// row kept; without one every row.
std::vector<Acheivment> get_filtered_competitors(
    Session& session, const std::optional<std::string>& challenge_name = std::nullopt,
    std::optional<int> level = std::nullopt, std::optional<int> language = std::nullopt);

}  // namespace zerbavo::database
