#pragma once
// The statistics: the report over everything stored, the champions list's rows and labels, and
// the three changes a teacher makes from it (rename, delete, reset). The dialog only shows what
// these build and hands them row ids.
//
// Errors: the changes run as one unit of work each; on failure the session has been rolled back,
// the file is as it was, and a StoreError whose what() is the Arabic sentence for the error box
// reaches the caller.

#include "core/database/database.h"
#include "core/database/leaderboard.h"

#include <array>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zerbavo::stats {

using database::Acheivment;
using database::ChampionRow;
using database::Session;

inline constexpr std::string_view RENAME_FAILED = "تعذر تغيير الاسم الآن.";
inline constexpr std::string_view DELETE_FAILED = "تعذر حذف صاحب الإنجاز الآن.";
inline constexpr std::string_view RESET_FAILED = "تعذر تصفير الإحصائيات الآن.";

// One cell per canonical challenge, level 1 to 3 and language 0 and 1, in that order.
class RecordGrid {
public:
    static constexpr std::size_t LEVELS = 3, LANGUAGES = 2;
    static std::size_t cells();
    // `challenge` indexes CHALLENGE_NAME_ALIASES; `level` is 1 to 3, `language` 0 or 1.
    static std::size_t cell_index(std::size_t challenge, int level, int language);

    std::optional<Acheivment>& at(std::size_t challenge, int level, int language) {
        return cells_.at(cell_index(challenge, level, language));
    }
    const std::optional<Acheivment>& at(std::size_t challenge, int level, int language) const {
        return cells_.at(cell_index(challenge, level, language));
    }

private:
    std::vector<std::optional<Acheivment>> cells_ = std::vector<std::optional<Acheivment>>(cells());
};

// Ten lines a challenge: the challenge, its levels, and under each level a line per language.
std::string format_best_records(const RecordGrid& best_records);

// Every broken record under its challenge, level and language, newest first.
std::string format_record_history(Session& session);

// A sum of stored figures, which another program may have set to anything: kept exact in 128
// bits, so an average of them is right, and capped to the 64-bit range when shown as a total,
// never wrapped.
class Total {
public:
    Total() = default;
    explicit Total(__int128 sum) : sum_(sum) {}
    void add(std::int64_t value) { sum_ += value; }
    std::int64_t capped() const;
    // The sum over `count` rows cut to its integer part; 0 without rows.
    std::int64_t average(std::int64_t count) const;

private:
    __int128 sum_ = 0;
};

// a + b, held at the ends of the 64-bit range instead of wrapping.
std::int64_t saturating_add(std::int64_t a, std::int64_t b);

// The whole report, dated with the session's clock; ends with a line break.
std::string build_stats_summary(Session& session);
// The same report built on threads of their own, over readers of the session's file, while the
// caller goes on using the session (reading: a commit would wait for the readers). Inside an
// open transaction, whose changes no reader sees, it is built at once by the session itself.
// A failure to read reaches the caller from get().
std::future<std::string> start_stats_summary(Session& session);
// The rounds are summed in parts of about `rounds_per_part` ids each, side by side (a few at
// most, and no more than the machine's cores).
inline constexpr std::int64_t ROUNDS_PER_PART = 250'000;
std::future<std::string> start_stats_summary(Session& session, std::int64_t rounds_per_part);

// `build(session)` run on a thread of its own over a reader of the session's file; at once over
// the session itself inside an open transaction (as start_stats_summary), or when no reader or
// thread can be had. A failure to read reaches the caller from get().
template <typename Build>
auto start_reading(Session& session, Build build) -> std::future<decltype(build(session))> {
    using Result = decltype(build(session));
    if (!session.in_transaction()) {
        try {
            return std::async(std::launch::async, [reader = session.reader(), build]() mutable {
                return build(reader);
            });
        } catch (const database::StoreError&) {
        } catch (const std::system_error&) {
        }
    }
    std::promise<Result> built;
    try {
        built.set_value(build(session));
    } catch (...) {
        built.set_exception(std::current_exception());
    }
    return built.get_future();
}

// Deletes every round, gold point and history row.
void reset_all(Session& session);

// The holder as the lists print it: the stored name, or "غير موثق" when null or empty.
std::string holder_name(const std::optional<std::string>& student_name);

// --- The champions list ---

enum ChampionView { CHAMPION_VIEW_STUDENTS = 0, CHAMPION_VIEW_RECORDS = 1 };

struct ChampionFilters {
    std::optional<std::string> challenge_name{};  // canonical
    std::optional<int> level{};
    std::optional<int> language{};

    bool any() const { return challenge_name || level || language; }
};

std::string filter_description(std::string_view prefix,
                               const std::optional<std::string>& challenge_name,
                               std::optional<int> level, std::optional<int> language);

struct ChampionList {
    std::string label;
    std::vector<ChampionRow> rows;
};

// The rows of a view under the filters, and the line that says what is shown.
ChampionList champion_rows(Session& session, int view, const ChampionFilters& filters);

inline constexpr std::string_view EMPTY_LIST_TEXT = "لا توجد أرقام قياسية موثقة حتى الآن";
inline constexpr std::array<std::string_view, 6> CHAMPION_COLUMNS{
    "المركز", "اسم الطالب/البطل", "الرقم", "التحدي", "المستوى", "اللغة"};

// The six column texts of a row shown at `position` (counted from 1).
std::array<std::string, 6> champion_columns(const ChampionRow& row, int position);

// The history rows that record this row's value under `holder` in its own group. A null holder
// matches none.
std::vector<database::RecordHistory> matching_history(Session& session, const Acheivment& record,
                                                      const std::optional<std::string>& holder);
// Neither commits.
void rename_matching_history(Session& session, const Acheivment& record,
                             const std::optional<std::string>& old_name,
                             const std::string& new_name);
void delete_matching_history(Session& session, const Acheivment& record);

// The name a rename stores for what the user typed: trimmed, "غير مسمى" when nothing is left.
std::string corrected_name(std::string_view entered);

// Each reads the row again by id; false when it no longer exists (nothing changes).
bool rename_champion(Session& session, std::int64_t id, std::string_view entered_name);
bool delete_champion(Session& session, std::int64_t id);

}  // namespace zerbavo::stats
