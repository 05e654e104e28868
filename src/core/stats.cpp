/*
 * Turns the stored rounds, gold points and record history into one text report, and builds,
 * renames and deletes the rows of the champions list. The report exists in two forms ending in the
 * same `report` function: one reads everything through the caller's session, the other splits the
 * reading over threads with a reader each. Records and history land in cells numbered by
 * `RecordGrid::cell_index`, so both print in the same challenge, level, language order. Changes
 * run inside `run_unit_of_work`, and a rename or delete carries its matching history rows along.
 */
#include "core/stats.h"

#include "core/vocabulary.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <cstddef>
#include <functional>
#include <future>
#include <thread>
#include <tuple>
#include <utility>

namespace zerbavo::stats {

using namespace database;

namespace {

// Stands for the entire history section when the session yields no history row; the next constant
// fills one language's place when only that cell is empty.
constexpr std::string_view NO_HISTORY = "لا يوجد سجل موثق حتى الآن.";
constexpr std::string_view NO_CELL_HISTORY = "لا يوجد سجل موثق.";
constexpr std::string_view NO_DATE = "بدون تاريخ";

// The index of the alias set holding `name`, if any.
std::optional<std::size_t> challenge_index(std::string_view name) {
    // The comparison is exact, and the first set holding the name wins. The index returned is the
    // `challenge` that `RecordGrid` counts by, so both must walk CHALLENGE_NAME_ALIASES in the
    // same order.
    for (std::size_t i = 0; i < CHALLENGE_NAME_ALIASES.size(); ++i) {
        for (std::string_view alias : CHALLENGE_NAME_ALIASES[i].aliases)
            if (alias == name) return i;
    }
    return std::nullopt;
}

// Tested at 64 bits, before the caller narrows to int: a stored 4294967297 would otherwise shrink
// to 1 and pass as a real level.
bool known_level(std::int64_t level) {
    return level >= 1 && level <= static_cast<std::int64_t>(LEVELS.size());
}

// Breaks go between lines only, so the text has none at its end; an empty string in `lines`
// becomes a blank line, and no lines at all give an empty text.
std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) text += '\n';
        text += lines[i];
    }
    return text;
}

// The grid's outline shared by the records and the history: a line per challenge, under it a
// line per level, under each level what `cell_lines` writes for each language.
using CellLines = std::function<void(std::vector<std::string>& lines, std::size_t challenge,
                                     int level, int language)>;
std::string outline(const CellLines& cell_lines) {
    std::vector<std::string> lines;
    for (std::size_t c = 0; c < CHALLENGE_NAME_ALIASES.size(); ++c) {
        lines.push_back(std::string(CHALLENGE_NAME_ALIASES[c].canonical) + ":");
        for (int level : LEVELS) {
            lines.push_back(level_label(level) + ":");
            for (int language : LANGUAGES) cell_lines(lines, c, level, language);
        }
    }
    return join_lines(lines);
}

// "YYYY-MM-DD HH:MM" from the stored "YYYY-MM-DD HH:MM:SS.ffffff"; a text of another form is
// printed as stored rather than cut at a guess.
std::string_view holder_view(const std::optional<std::string>& student_name) {
    return student_name && !student_name->empty() ? std::string_view(*student_name)
                                                  : UNDOCUMENTED_HOLDER;
}

// A view into `broken_at` or a constant.
std::string_view history_date(const std::optional<std::string>& broken_at) {
    if (!broken_at || broken_at->empty()) return NO_DATE;
    // A view, not a copy: it stays valid only while the row's `broken_at` does, which is long
    // enough for the caller to append it.
    const std::string_view text = *broken_at;
    constexpr std::string_view shape = "dddd-dd-dd dd:dd";
    // Must come before the loop, which indexes `text` up to the length of the shape.
    if (text.size() < shape.size()) return text;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // The cast is needed because isdigit is undefined for negative char values, which bytes of
        // non-ASCII text can be.
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return text;
    }
    // Only the first 16 characters were checked; seconds and whatever follows them are dropped.
    return text.substr(0, shape.size());
}

void append_number(std::string& text, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room. It writes no terminating zero, hence the append up to `end`.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    text.append(digits, end);
}

// Appended to `text` with nothing built on the way, as the history is megabytes at years of
// rounds.
void append_history_line(std::string& text, const RecordHistory& row) {
    text.append(history_date(row.broken_at)).append(": كسر ").append(row.new_holder);
    text.append(" الرقم السابق ");
    // A null previous record means there was none to beat and prints as NONE_LABEL, whereas a
    // stored 0 prints as 0.
    if (row.previous_record)
        append_number(text, *row.previous_record);
    else
        text.append(NONE_LABEL);
    text.append(" لصاحبه ").append(holder_view(row.previous_holder)).append(" وسجل ");
    append_number(text, row.new_record);
    text.append(".");
}

}  // namespace

std::size_t RecordGrid::cells() { return CHALLENGE_NAME_ALIASES.size() * LEVELS * LANGUAGES; }

// Language varies fastest, then level, then challenge. Challenge 1, level 2, language 1 gives (1 *
// 3 + 1) * 2 + 1 = 9. Level is counted from 1, so a level of 0 would wrap in the unsigned cast;
// callers check or loop over known levels first.
std::size_t RecordGrid::cell_index(std::size_t challenge, int level, int language) {
    return (challenge * LEVELS + static_cast<std::size_t>(level - 1)) * LANGUAGES +
           static_cast<std::size_t>(language);
}

std::string holder_name(const std::optional<std::string>& student_name) {
    return std::string(holder_view(student_name));
}

std::string format_best_records(const RecordGrid& best_records) {
    return outline(
        [&](std::vector<std::string>& lines, std::size_t challenge, int level, int language) {
            // An empty cell prints NONE_LABEL; a cell whose row has no `correct` still prints,
            // with 0 and its holder.
            const auto& cell = best_records.at(challenge, level, language);
            const std::string record = cell ? std::to_string(cell->correct.value_or(0)) +
                                                  " لصاحبه: " + holder_name(cell->student_name)
                                            : std::string(NONE_LABEL);
            lines.push_back(language_label(language) + ": " + record);
        });
}

std::string format_record_history(Session& session) {
    // Each cell's lines written as the rows come, newest first, into the cell's own text.
    std::vector<std::string> cells(RecordGrid::cells());
    const auto cell_index = RecordGrid::cell_index;
    bool any = false;
    session.each_history_newest_first([&](const RecordHistory& row) {
        // Set before the row is filtered: if rows exist but none has a known challenge and level,
        // the full outline is printed with every cell empty, not the single NO_HISTORY sentence.
        any = true;
        const auto challenge = challenge_index(row.challenge_name);
        if (!challenge || !known_level(row.level)) return;
        std::string& cell = cells[cell_index(*challenge, static_cast<int>(row.level),
                                             normalized_language(row.language.value_or(0)))];
        // Each entry begins with its line break, so a filled cell can later be appended directly
        // after its language heading without a separator.
        cell += '\n';
        append_history_line(cell, row);
    });
    if (!any) return std::string(NO_HISTORY);
    std::size_t size = 0;
    for (const auto& cell : cells) size += cell.size();
    // The outline's lines, written straight into one text.
    std::string text;
    // The extra 4096 is room for headings and empty-cell lines, which `size` does not count; a
    // longer outline would merely reallocate.
    text.reserve(size + 4096);
    auto line = [&](std::string_view piece) {
        if (!text.empty()) text += '\n';
        text.append(piece);
    };
    for (std::size_t c = 0; c < CHALLENGE_NAME_ALIASES.size(); ++c) {
        line(std::string(CHALLENGE_NAME_ALIASES[c].canonical) + ":");
        for (int level : LEVELS) {
            line(level_label(level) + ":");
            for (int language : LANGUAGES) {
                line(language_label(language) + ":");
                const auto& cell = cells[cell_index(c, level, language)];
                if (cell.empty())
                    line(NO_CELL_HISTORY);
                else
                    text.append(cell);
            }
        }
    }
    return text;
}

// Both comparisons happen in 128 bits, so the cast below them only sees values that fit.
std::int64_t Total::capped() const {
    if (sum_ > INT64_MAX) return INT64_MAX;
    if (sum_ < INT64_MIN) return INT64_MIN;
    return static_cast<std::int64_t>(sum_);
}

// Divides the exact sum, not the capped one, and cuts toward zero: 250 over 3 gives 83. The early
// 0 also keeps a zero count from dividing.
std::int64_t Total::average(std::int64_t count) const {
    // Within the range of what was summed, so it fits.
    return count <= 0 ? 0 : static_cast<std::int64_t>(sum_ / count);
}

// The addition itself happens in 128 bits, where two 64-bit values cannot overflow: INT64_MAX and
// 1 give INT64_MAX.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    Total total;
    total.add(a);
    total.add(b);
    return total.capped();
}

namespace {

// The report's parts, each read on a connection of its own when built on threads.
struct Sums {
    Total points;
    Session::RoundTotals rounds;
};

Sums read_sums(Session& session) {
    // Sums come from SQLite: years of rounds never enter memory.
    return {Total(session.gold_point_total()),
            session.round_totals(challenge_name_aliases(WORDS_CHALLENGE))};
}

// Joins the partial totals of separate id ranges. The values must stand in the order RoundTotals
// declares its members.
Session::RoundTotals operator+(const Session::RoundTotals& a, const Session::RoundTotals& b) {
    return {a.rounds + b.rounds, a.rounds_named + b.rounds_named, a.questions + b.questions,
            a.scores + b.scores};
}

struct Records {
    std::string best;
    std::string history;
};

std::string read_best_records(Session& session) {
    RecordGrid grid;
    // Each row is moved into its cell, with a null language counted as 0; were two rows to share a
    // cell, the later one would stay.
    for (auto& row : session.select_record_grid()) {
        grid.at(*challenge_index(row.name), static_cast<int>(*row.level),
                normalized_language(row.language.value_or(0))) = std::move(row);
    }
    return format_best_records(grid);
}

Records read_records(Session& session) {
    return {read_best_records(session), format_record_history(session)};
}

// Caps the readers opened for rounds. With the history and the record readers, a report holds at
// most six at once.
constexpr std::size_t MOST_PARTS = 4;

// Id ranges that together hold every id, the first from the lowest possible and the last to
// the highest, so that rounds stored meanwhile are counted too; one per part of the rounds
// between `first` and `last`.
std::vector<std::pair<std::int64_t, std::int64_t>> id_ranges(std::int64_t first,
                                                             std::int64_t last,
                                                             std::int64_t rounds_per_part) {
    // 128 bits, because the distance between two ids, and its product with `i` below, can exceed
    // the 64-bit range.
    const __int128 span = __int128{last} - first + 1;
    // hardware_concurrency may return 0 when the count is unknown; at least 1 keeps the clamp's
    // upper bound from falling below its lower one.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // Whole parts only, and never fewer than one: 600000 ids at 250000 a part give 2, if there are
    // two cores.
    const std::size_t parts = static_cast<std::size_t>(
        std::clamp<__int128>(span / std::max<std::int64_t>(1, rounds_per_part), 1,
                             static_cast<__int128>(std::min(MOST_PARTS, cores))));
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    std::int64_t start = INT64_MIN;
    // Each range ends just before the next begins, so no id is counted twice or missed. Ids 1 to
    // 600000 in two parts split at 1 + 600000 * 1 / 2 = 300001: the lowest possible id to 300000,
    // then 300001 to the highest.
    for (std::size_t i = 1; i < parts; ++i) {
        const auto end = static_cast<std::int64_t>(first + span * static_cast<__int128>(i) /
                                                               static_cast<__int128>(parts));
        ranges.emplace_back(start, end - 1);
        start = end;
    }
    ranges.emplace_back(start, INT64_MAX);
    return ranges;
}

std::string report_date(Session& session) { return local_timestamp(session.now()).substr(0, 10); }

std::string report(const std::string& date, const Sums& sums, const Records& records) {
    // Rounds not stored under an alias of the words challenge are all counted as letters rounds by
    // subtraction: 40 rounds with 15 named leave 25.
    const std::int64_t total = sums.rounds.rounds, total_words = sums.rounds.rounds_named;
    const Total questions(sums.rounds.questions), scores(sums.rounds.scores);
    const std::vector<std::string> lines{
        "مؤشرات الأداء في زيربافو.",
        "بتاريخ: " + date,
        "",
        "إجمالي عدد الجولات في ساحة التحدي: " + std::to_string(total) + " جولة",
        "إجمالي جولات تحدي الأحرف: " + std::to_string(total - total_words) + " جولة",
        "إجمالي جولات تحدي الكلمات: " + std::to_string(total_words) + " جولة",
        "متوسط عدد العناصر المجمعة لجميع الجولات: " + std::to_string(questions.average(total)) +
            " سؤال مجاب",
        "متوسط الأداء في جميع الجولات: " + std::to_string(scores.average(total)) + "%",
        "نقاطك الذهبية: " + std::to_string(sums.points.capped()),
        "",
        "الأرقام القياسية:",
        records.best,
        "",
        "السجل الكامل لكسر الأرقام القياسية:",
    };
    // The history is megabytes at years of rounds: copied once, into its place.
    std::string text = join_lines(lines);
    // The 2 is for the line breaks around the history.
    text.reserve(text.size() + records.history.size() + 2);
    text.append("\n").append(records.history).append("\n");
    return text;
}

}  // namespace

// The three reads share one session and run one after another; the compiler may choose their
// order, which is harmless as none uses another's result.
std::string build_stats_summary(Session& session) {
    return report(report_date(session), read_sums(session), read_records(session));
}

std::future<std::string> start_stats_summary(Session& session) {
    return start_stats_summary(session, ROUNDS_PER_PART);
}

std::future<std::string> start_stats_summary(Session& session, std::int64_t rounds_per_part) {
    // Other connections do not see what the session has not committed.
    if (session.in_transaction()) {
        // The report is complete before the future is returned, so get() does not wait.
        std::promise<std::string> built;
        built.set_value(build_stats_summary(session));
        return built.get_future();
    }
    const auto [first, last] = session.acheivment_ids();
    const auto ranges = id_ranges(first, last, rounds_per_part);
    std::vector<Session> part_readers;
    // Readers are opened here, on the caller's thread, and moved into the task. The task never
    // touches `session`, which the caller may go on using.
    for (std::size_t i = 0; i < ranges.size(); ++i) part_readers.push_back(session.reader());
    return std::async(std::launch::async, [date = report_date(session), ranges,
                                           part_readers = std::move(part_readers),
                                           history_reader = session.reader(),
                                           records_reader = session.reader()]() mutable {
        // The history, each part of the rounds, and the record grid with the gold points are
        // read side by side.
        auto history =
            std::async(std::launch::async, [&] { return format_record_history(history_reader); });
        // The two reads share `records_reader`, so they stay in one task and follow each other.
        auto best = std::async(std::launch::async, [&] {
            return std::pair{Total(records_reader.gold_point_total()),
                             read_best_records(records_reader)};
        });
        const auto names = challenge_name_aliases(WORDS_CHALLENGE);
        // Declared after `names` on purpose of lifetime: the tasks refer to `names`, and a future
        // from std::async waits in its destructor. If a read throws, the tasks therefore finish
        // before what they refer to is destroyed.
        std::vector<std::future<Session::RoundTotals>> parts;
        for (std::size_t i = 1; i < ranges.size(); ++i)
            parts.push_back(std::async(std::launch::async, [&, i] {
                // `i` is captured by copy since the loop goes on changing it; each task uses a
                // reader no other task touches.
                return part_readers[i].round_totals(names, ranges[i].first, ranges[i].second);
            }));
        // The first range is summed on this thread instead of a further one, which is why the loop
        // above starts at 1.
        Sums sums{{}, part_readers.front().round_totals(names, ranges.front().first,
                                                         ranges.front().second)};
        // get() rethrows a failed part's exception, which then leaves through the outer future.
        for (auto& part : parts) sums.rounds = sums.rounds + part.get();
        Records records;
        std::tie(sums.points, records.best) = best.get();
        records.history = history.get();
        return report(date, sums, records);
    });
}

void reset_all(Session& session) {
    // One unit for all four tables, the letter answers included: a failure at any of them leaves
    // none emptied.
    run_unit_of_work(session, RESET_FAILED, [&] {
        session.delete_all(Table::acheivements);
        session.delete_all(Table::goldpoints);
        session.delete_all(Table::record_history);
        session.delete_all(Table::letter_answers);
    });
}

std::string filter_description(std::string_view prefix,
                               const std::optional<std::string>& challenge_name,
                               std::optional<int> level, std::optional<int> language) {
    std::string text(prefix);
    // append, not "literal" + string: GCC 12 warns falsely (-Wrestrict) on the latter at -O3.
    if (challenge_name) text.append(" في ").append(*challenge_name);
    // Level 0 is left out of the sentence like an absent level, while language 0 is a real
    // language and is named.
    if (level && *level != 0) text.append(" ").append(level_label(*level));
    if (language) text.append(" لغة ").append(language_label(*language));
    return text + ".";
}

ChampionList champion_rows(Session& session, int view, const ChampionFilters& filters) {
    const auto& [challenge, level, language] = filters;
    // Any view value other than this one is treated as the records view.
    if (view == CHAMPION_VIEW_STUDENTS)
        return {filter_description("يعرض أفضل 10 طلاب", challenge, level, language),
                get_best_students(session, challenge, level, language)};
    // A filter counts once it is set, whatever its value: level 0 alone already leads to the
    // filtered list below.
    if (!filters.any())
        return {"يعرض أبطال كل تحدي حسب المستوى واللغة.", get_keyboard_champions(session)};
    ChampionList list{filter_description("يعرض أقوى المتنافسين", challenge, level, language), {}};
    for (const auto& row : get_filtered_competitors(session, challenge, level, language))
        list.rows.push_back(challenge_row_from_record(row));
    return list;
}

// The order must match CHAMPION_COLUMNS, which holds the headings. A missing holder or figure
// still fills its column, with the undocumented label or 0.
std::array<std::string, 6> champion_columns(const ChampionRow& row, int position) {
    return {std::to_string(position),
            holder_name(row.record.student_name),
            std::to_string(row.record.correct.value_or(0)),
            row.challenge_name,
            level_column_label(row.level),
            language_label(row.language)};
}

// Searches under every alias of the record's challenge, so history stored under another spelling
// is found too. Null level, language or figure is looked up as 0.
std::vector<RecordHistory> matching_history(Session& session, const Acheivment& record,
                                            const std::optional<std::string>& holder) {
    if (!holder) return {};
    return session.select_history({.challenge_names = challenge_name_aliases(record.name),
                                   .level = record.level.value_or(0),
                                   .language = record.language.value_or(0),
                                   .new_record = record.correct.value_or(0),
                                   .new_holder = *holder});
}

void rename_matching_history(Session& session, const Acheivment& record,
                             const std::optional<std::string>& old_name,
                             const std::string& new_name) {
    // The rows were collected into a vector first, so updating them cannot disturb the search that
    // found them.
    for (auto row : matching_history(session, record, old_name)) {
        row.new_holder = new_name;
        session.update(row);
    }
}

void delete_matching_history(Session& session, const Acheivment& record) {
    for (const auto& row : matching_history(session, record, record.student_name))
        session.remove(row);
}

// Never returns an empty text, so a renamed champion does not turn into an undocumented holder in
// the lists.
std::string corrected_name(std::string_view entered) {
    std::string name = trimmed_name(entered);
    return name.empty() ? std::string(UNNAMED_STUDENT) : name;
}

bool rename_champion(Session& session, std::int64_t id, std::string_view entered_name) {
    bool found = false;
    run_unit_of_work(session, RENAME_FAILED, [&] {
        auto row = session.find_acheivment(id);
        if (!row) return;
        found = true;
        // Copied before the row is overwritten: the history still carries the old name and can
        // only be found by it. If it was null, only the champion's own row changes.
        const auto old_name = row->student_name;
        row->student_name = corrected_name(entered_name);
        session.update(*row);
        rename_matching_history(session, *row, old_name, *row->student_name);
    });
    return found;
}

bool delete_champion(Session& session, std::int64_t id) {
    bool found = false;
    run_unit_of_work(session, DELETE_FAILED, [&] {
        auto row = session.find_acheivment(id);
        if (!row) return;
        found = true;
        // Matched by the row's current holder and figure, so history of the same holder with other
        // figures stays.
        delete_matching_history(session, *row);
        session.remove(*row);
    });
    return found;
}

}  // namespace zerbavo::stats
