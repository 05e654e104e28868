#include "core/database/leaderboard.h"

#include "core/database/vocabulary.h"
#include "core/text.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>

namespace zerbavo::database {

namespace {

bool better(const Acheivment& a, const Acheivment& b) {
    return best_record_sort_key(a) > best_record_sort_key(b);
}

void sort_best_first(std::vector<Acheivment>& rows) { std::sort(rows.begin(), rows.end(), better); }

// Keeps, per key, the best row; rows whose key is empty go to `unkeyed` when given, else away.
template <typename Key>
std::vector<Acheivment> best_per_key(std::vector<Acheivment> rows, Key key_of,
                                     std::vector<Acheivment>* unkeyed) {
    std::map<std::string, Acheivment> best;
    for (auto& row : rows) {
        const std::string key = key_of(row);
        if (key.empty()) {
            if (unkeyed != nullptr) unkeyed->push_back(std::move(row));
            continue;
        }
        auto [it, inserted] = best.try_emplace(key, row);
        if (!inserted && better(row, it->second)) it->second = std::move(row);
    }
    std::vector<Acheivment> kept;
    kept.reserve(best.size());
    for (auto& [key, row] : best) kept.push_back(std::move(row));
    return kept;
}

bool has_challenge(const std::optional<std::string>& challenge_name) {
    return challenge_name && !challenge_name->empty();
}

}  // namespace

SortKey best_record_sort_key(const Acheivment& record) {
    return {record.correct.value_or(0), record.scores.value_or(0), record.questions.value_or(0),
            record.id};
}

std::string trimmed_name(std::string_view name) {
    auto begin = static_cast<int32_t>(name.size());
    for (text::Utf8Walker walk(name); walk.next();) {
        if (walk.value() < 0 || !u_isUWhiteSpace(walk.value())) {
            begin = static_cast<int32_t>(walk.offset());
            break;
        }
    }
    // From the end, where the walk forwards cannot go.
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    int32_t end = static_cast<int32_t>(name.size());
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return std::string(name.substr(begin, end - begin));
}

std::string student_key(std::string_view name) {
    const std::string trimmed = trimmed_name(name);
    // Broken UTF-8 would fold to replacement characters and merge unrelated names; keep its
    // bytes behind a byte that valid UTF-8 never holds.
    if (!text::is_valid_utf8(trimmed)) return "\xff" + trimmed;
    std::string folded;
    icu::UnicodeString::fromUTF8(trimmed).foldCase(U_FOLD_CASE_DEFAULT).toUTF8String(folded);
    return folded;
}

std::vector<Acheivment> filtered_achievement_records(
    Session& session, const std::optional<std::string>& challenge_name, std::optional<int> level,
    std::optional<int> language) {
    AcheivmentQuery query{.is_achievement = true};
    if (has_challenge(challenge_name)) query.names = challenge_name_aliases(*challenge_name);
    if (level && *level != 0) query.level = level;
    query.language = language;
    return session.select(query);
}

ChampionRow challenge_row_from_record(const Acheivment& record) {
    return {record, canonical_challenge_name(record.name), record.level.value_or(0),
            normalized_language(record.language.value_or(0))};
}

std::vector<ChampionRow> get_best_students(Session& session,
                                           const std::optional<std::string>& challenge_name,
                                           std::optional<int> level, std::optional<int> language,
                                           std::size_t limit) {
    auto kept = best_per_key(
        filtered_achievement_records(session, challenge_name, level, language),
        [](const Acheivment& row) { return student_key(row.student_name.value_or("")); }, nullptr);
    sort_best_first(kept);
    if (limit != 0 && kept.size() > limit) kept.resize(limit);
    std::vector<ChampionRow> rows;
    rows.reserve(kept.size());
    for (const auto& row : kept) rows.push_back(challenge_row_from_record(row));
    return rows;
}

std::vector<ChampionRow> get_keyboard_champions(Session& session) {
    // One pass over the achievement rows instead of a query per cell: same candidates, one scan.
    std::map<std::tuple<std::string, std::int64_t, std::int64_t>, Acheivment> best;
    for (auto& row : filtered_achievement_records(session)) {
        if (!row.level || !row.language) continue;
        const std::int64_t level = *row.level;
        const std::int64_t language = *row.language;
        if (std::find(LEVELS.begin(), LEVELS.end(), level) == LEVELS.end() ||
            std::find(LANGUAGES.begin(), LANGUAGES.end(), language) == LANGUAGES.end())
            continue;
        const std::string challenge = canonical_challenge_name(row.name);
        const bool known =
            std::any_of(CHALLENGE_NAME_ALIASES.begin(), CHALLENGE_NAME_ALIASES.end(),
                        [&](const ChallengeAliases& c) { return c.canonical == challenge; });
        if (!known) continue;
        auto [it, inserted] = best.try_emplace({challenge, level, language}, row);
        if (!inserted && better(row, it->second)) it->second = std::move(row);
    }
    // The map's order is (challenge by code point, level, language).
    std::vector<ChampionRow> rows;
    for (const auto& [cell, row] : best) {
        rows.push_back(
            {row, std::get<0>(cell), std::get<1>(cell), static_cast<int>(std::get<2>(cell))});
    }
    return rows;
}

std::vector<Acheivment> get_filtered_competitors(Session& session,
                                                 const std::optional<std::string>& challenge_name,
                                                 std::optional<int> level,
                                                 std::optional<int> language) {
    auto rows = filtered_achievement_records(session, challenge_name, level, language);
    if (has_challenge(challenge_name)) {
        std::vector<Acheivment> unnamed;
        rows = best_per_key(
            std::move(rows),
            [](const Acheivment& row) { return trimmed_name(row.student_name.value_or("")); },
            &unnamed);
        rows.insert(rows.end(), std::make_move_iterator(unnamed.begin()),
                    std::make_move_iterator(unnamed.end()));
    }
    sort_best_first(rows);
    return rows;
}

}  // namespace zerbavo::database
