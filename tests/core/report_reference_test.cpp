// The statistics report, the champions list and the record look-ups, held against the plain
// computation they replace: every row read into memory and judged there. On generated files of
// several sizes, odd rows included, both must give the same texts and the same rows.

#include "core/database/leaderboard.h"
#include "core/database/records.h"
#include "core/progress.h"
#include "core/stats.h"
#include "core/vocabulary.h"
#include "support/results_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace zerbavo {
namespace {

using namespace database;

// The plain computation, over rows brought into memory.
namespace reference {

// Looks a stored name up by exact comparison among the aliases of each challenge and gives the
// challenge's position in CHALLENGE_NAME_ALIASES. Old and new spellings of one challenge therefore
// share an index, and a name found in no alias list gives nullopt, which both callers treat as a
// row to skip.
std::optional<std::size_t> challenge_index(std::string_view name) {
    for (std::size_t i = 0; i < CHALLENGE_NAME_ALIASES.size(); ++i) {
        for (std::string_view alias : CHALLENGE_NAME_ALIASES[i].aliases)
            if (alias == name) return i;
    }
    return std::nullopt;
}

// A round without a level is passed in as 0, so it falls out here together with levels above 3.
bool known_level(std::int64_t level) { return level >= 1 && level <= 3; }

// Makes one pass and keeps a single row per challenge, level and language. Ties go to the row met
// first, so the result depends on the order in which select() returned the rows: with correct
// counts 8, 10, 10 the second row stays in the cell.
stats::RecordGrid best_records(const std::vector<Acheivment>& rows) {
    stats::RecordGrid grid;
    for (const auto& row : rows) {
        const auto challenge = challenge_index(row.name);
        const std::int64_t level = row.level.value_or(0);
        // This must come before the grid is touched: it is what guarantees that the dereferenced
        // index exists and that the level is from 1 to 3.
        if (!challenge || !known_level(level) || row.is_achievement != true) continue;
        auto& cell = grid.at(*challenge, static_cast<int>(level),
                             normalized_language(row.language.value_or(0)));
        // The comparison is strict, so an equal later round does not displace the holder. A
        // missing count is read as 0, yet such a row still fills an empty cell.
        if (!cell || row.correct.value_or(0) > cell->correct.value_or(0)) cell = row;
    }
    return grid;
}

// Cuts a stored time down to the minute when it has the expected shape, and otherwise returns the
// text unchanged, so odd rows stay visible in the report. Only the shape is checked, not the
// values: "1234-56-78 90:12:34" becomes "1234-56-78 90:12", while "1234/56/78 90:12" comes back
// whole at its first slash.
std::string history_date(const std::optional<std::string>& broken_at) {
    if (!broken_at || broken_at->empty()) return "بدون تاريخ";
    const std::string& text = *broken_at;
    constexpr std::string_view shape = "dddd-dd-dd dd:dd";
    // The loop below reads the first 16 characters by index, so shorter text has to leave here.
    if (text.size() < shape.size()) return text;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return text;
    }
    return text.substr(0, shape.size());
}

// Goes through all the history rows again for each challenge, level and language and prints those
// that match, so the newest-first order of the query carries over into each group. With no rows at
// all the text is one sentence; otherwise each group gets its headings, and an empty one a
// placeholder line.
std::string record_history(Session& session) {
    const auto rows = session.select_history({.newest_first = true});
    if (rows.empty()) return "لا يوجد سجل موثق حتى الآن.";
    std::string text;
    // The break goes before each line except the first, so the text ends without one and summary()
    // adds the final newline itself.
    auto line = [&](const std::string& l) { text += (text.empty() ? "" : "\n") + l; };
    for (std::size_t c = 0; c < CHALLENGE_NAME_ALIASES.size(); ++c) {
        line(std::string(CHALLENGE_NAME_ALIASES[c].canonical) + ":");
        for (int level : LEVELS) {
            line(level_label(level) + ":");
            for (int language : LANGUAGES) {
                line(language_label(language) + ":");
                bool any = false;
                for (const auto& row : rows) {
                    // challenge_index() may return nullopt, which compares unequal to any c, so
                    // history rows of an unknown challenge appear in no group. A missing language
                    // counts as 0 before it is normalized.
                    if (challenge_index(row.challenge_name) != c || row.level != level ||
                        normalized_language(row.language.value_or(0)) != language)
                        continue;
                    any = true;
                    line(history_date(row.broken_at) + ": كسر " + row.new_holder +
                         " الرقم السابق " +
                         (row.previous_record ? std::to_string(*row.previous_record)
                                              : std::string(NONE_LABEL)) +
                         " لصاحبه " + stats::holder_name(row.previous_holder) + " وسجل " +
                         std::to_string(row.new_record) + ".");
                }
                if (!any) line("لا يوجد سجل موثق.");
            }
        }
    }
    return text;
}

// Builds the whole report text from rows held in memory. It reads through the session it is given,
// so rows added there but not yet committed are counted too, which the report test relies on.
std::string summary(Session& session) {
    const auto rows = session.select();
    stats::Total points;
    for (const auto& award : session.select_goldpoints()) points.add(award.points.value_or(0));
    const auto words = challenge_name_aliases(WORDS_CHALLENGE);
    std::int64_t total_words = 0;
    stats::Total questions, scores;
    for (const auto& row : rows) {
        // Only words rounds are counted by name. Letters rounds are whatever remains, so of 10
        // rounds with 3 words rounds 7 are reported as letters, including any whose name belongs
        // to neither challenge.
        if (words.contains(row.name)) ++total_words;
        questions.add(row.questions.value_or(0));
        scores.add(row.scores.value_or(0));
    }
    const auto total = static_cast<std::int64_t>(rows.size());
    return "مؤشرات الأداء في زيربافو.\nبتاريخ: " + local_timestamp(session.now()).substr(0, 10) +
           "\n\nإجمالي عدد الجولات في ساحة التحدي: " + std::to_string(total) +
           " جولة\nإجمالي جولات تحدي الأحرف: " + std::to_string(total - total_words) +
           " جولة\nإجمالي جولات تحدي الكلمات: " + std::to_string(total_words) +
           " جولة\nمتوسط عدد العناصر المجمعة لجميع الجولات: " + std::to_string(questions.average(total)) +
           " سؤال مجاب\nمتوسط الأداء في جميع الجولات: " + std::to_string(scores.average(total)) +
           "%\nنقاطك الذهبية: " + std::to_string(points.capped()) + "\n\nالأرقام القياسية:\n" +
           stats::format_best_records(best_records(rows)) +
           "\n\nالسجل الكامل لكسر الأرقام القياسية:\n" + record_history(session) + "\n";
}

// Gives nullopt only for an empty list. The first row is taken whatever its count, so a lone row
// without a count is still the best, and among equal counts the earliest row stays.
std::optional<Acheivment> highest_correct(const std::vector<Acheivment>& rows) {
    std::optional<Acheivment> best;
    for (const auto& row : rows)
        if (!best || row.correct.value_or(0) > best->correct.value_or(0)) best = row;
    return best;
}

// An unset student means the best of all students, while an empty name means nobody and gives no
// record. The two must stay apart, because the look-up test passes both.
std::optional<Acheivment> best_record(Session& session, const std::string& name, int level,
                                      int language, const std::optional<std::string>& student) {
    if (student && student->empty()) return std::nullopt;
    return highest_correct(session.select({.names = challenge_name_aliases(name),
                                           .level = level,
                                           .language = language,
                                           .student_name = student,
                                           .is_achievement = true}));
}

// Reads the rows marked as achievements under the given filters. An empty challenge name and level
// 0 both mean "no filter", but language 0 is a real language and so is handed on as it is.
std::vector<Acheivment> achievements(Session& session, const stats::ChampionFilters& f) {
    AcheivmentQuery query{.is_achievement = true};
    if (f.challenge_name && !f.challenge_name->empty())
        query.names = challenge_name_aliases(*f.challenge_name);
    if (f.level && *f.level != 0) query.level = f.level;
    query.language = f.language;
    return session.select(query);
}

// Compares with "greater", so sorting with it puts the best row first. std::sort does not keep the
// order of equal elements, so two rows with the same sort key would have no fixed order in the
// expected lists.
bool better(const Acheivment& a, const Acheivment& b) {
    return best_record_sort_key(a) > best_record_sort_key(b);
}

// Keeps the best row for each key that key_of gives. Rows with an empty key are never merged with
// each other: they are collected in unkeyed, or dropped when that pointer is null. The result
// comes out in key order, not by rank, so callers sort it afterwards.
template <typename Key>
std::vector<Acheivment> best_per_key(const std::vector<Acheivment>& rows, Key key_of,
                                     std::vector<Acheivment>* unkeyed) {
    std::map<std::string, Acheivment> best;
    for (const auto& row : rows) {
        const std::string key = key_of(row);
        if (key.empty()) {
            if (unkeyed != nullptr) unkeyed->push_back(row);
            continue;
        }
        // try_emplace leaves an existing entry alone, so for a key seen before the row has to beat
        // the current holder to replace it.
        auto [it, inserted] = best.try_emplace(key, row);
        if (!inserted && better(row, it->second)) it->second = row;
    }
    std::vector<Acheivment> kept;
    for (auto& [key, row] : best) kept.push_back(row);
    return kept;
}

// One line per student, with spellings that share a student_key() counted as the same person and
// rows whose key is empty left out. A limit of 0 means no limit: 14 students give 10 lines under a
// limit of 10 and 14 under 0.
std::vector<ChampionRow> best_students(Session& session, const stats::ChampionFilters& f,
                                       std::size_t limit) {
    auto kept = best_per_key(
        achievements(session, f),
        [](const Acheivment& row) { return student_key(row.student_name.value_or("")); }, nullptr);
    std::sort(kept.begin(), kept.end(), better);
    // Cutting is right only after the sort; before it, the list is in key order and good students
    // could be lost.
    if (limit != 0 && kept.size() > limit) kept.resize(limit);
    std::vector<ChampionRow> rows;
    for (const auto& row : kept) rows.push_back(challenge_row_from_record(row));
    return rows;
}

// Finds the one best achievement for each challenge, level and language; a combination without any
// adds no line. The lines carry the canonical name and the loop's level and language, not the
// values as stored in the row.
std::vector<ChampionRow> champions(Session& session) {
    std::vector<ChampionRow> rows;
    for (const auto& challenge : CHALLENGE_NAME_ALIASES) {
        for (int level : LEVELS) {
            for (int language : LANGUAGES) {
                auto candidates =
                    session.select({.names = challenge_name_aliases(challenge.canonical),
                                    .level = level,
                                    .language = language,
                                    .is_achievement = true});
                // front() below needs at least one candidate.
                if (candidates.empty()) continue;
                std::sort(candidates.begin(), candidates.end(), better);
                rows.push_back(
                    {candidates.front(), std::string(challenge.canonical), level, language});
            }
        }
    }
    // The loops follow the order of the alias table, whereas the list is ordered by the text of
    // the challenge name, then level, then language.
    std::sort(rows.begin(), rows.end(), [](const ChampionRow& a, const ChampionRow& b) {
        return std::tie(a.challenge_name, a.level, a.language) <
               std::tie(b.challenge_name, b.level, b.language);
    });
    return rows;
}

// With a challenge chosen, each trimmed name keeps only its best row, but every unnamed row stays,
// since nothing tells whose it is. Two rows of one student and two unnamed ones thus give three
// rows; without a challenge all four are listed.
std::vector<Acheivment> competitors(Session& session, const stats::ChampionFilters& f) {
    auto rows = achievements(session, f);
    if (f.challenge_name && !f.challenge_name->empty()) {
        std::vector<Acheivment> unnamed;
        rows = best_per_key(
            rows, [](const Acheivment& row) { return trimmed_name(row.student_name.value_or("")); },
            &unnamed);
        // Appended before the sort, so that unnamed rows take their place by rank and do not
        // gather at the end.
        rows.insert(rows.end(), unnamed.begin(), unnamed.end());
    }
    std::sort(rows.begin(), rows.end(), better);
    return rows;
}

}  // namespace reference

// Every combination of 3 challenge choices, 4 levels and 3 languages, unset ones included: 36
// filters.
std::vector<stats::ChampionFilters> every_filter() {
    std::vector<stats::ChampionFilters> all;
    const std::optional<std::string> challenges[] = {std::nullopt, std::string(LETTERS_CHALLENGE),
                                                     std::string(WORDS_CHALLENGE)};
    const std::optional<int> levels[] = {std::nullopt, 1, 2, 3};
    const std::optional<int> languages[] = {std::nullopt, 0, 1};
    for (const auto& c : challenges)
        for (auto l : levels)
            for (auto g : languages) all.push_back({c, l, g});
    return all;
}

// A dash stands for an unset filter, which keeps "any language" distinct from language 0 in
// failure traces.
std::string describe(const stats::ChampionFilters& f) {
    return "filter " + f.challenge_name.value_or("-") + " " +
           (f.level ? std::to_string(*f.level) : "-") + " " +
           (f.language ? std::to_string(*f.language) : "-");
}

struct FileCase {
    const char* what;
    test::ResultsSize size;
    bool odd;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FileCase. Failures then show the case by its description.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.what; }

class SameAsThePlainComputation : public ::testing::TestWithParam<FileCase> {
protected:
    // Must be declared before file, whose initializer uses it.
    test::TempDir folder;
    std::filesystem::path file = folder / "zerbavo.db";

    // Fills a new file for each test and size before the body opens it, so rows added by one test
    // cannot reach another.
    void SetUp() override { test::fill_results_file(file, GetParam().size, 11, GetParam().odd); }
    Session open() {
        // One fixed day, so that both reports carry the same date.
        return open_database(file,
                             [] { return std::chrono::system_clock::from_time_t(1'750'000'000); });
    }
};

TEST_P(SameAsThePlainComputation, TheReport) {
    Session session = open();
    const std::string expected = reference::summary(session);
    EXPECT_EQ(stats::build_stats_summary(session), expected);
    EXPECT_EQ(stats::start_stats_summary(session).get(), expected) << "built on threads";
    EXPECT_EQ(stats::start_stats_summary(session, 97).get(), expected) << "summed in parts";
    EXPECT_EQ(stats::format_record_history(session), reference::record_history(session));
    // Uncommitted, so seen by the session alone.
    session.add(Acheivment{.name = std::string(WORDS_CHALLENGE), .questions = 7, .level = 1});
    // The added round and points change the totals, so the expected text is computed again here;
    // the one from the start of the test no longer applies.
    session.add(GoldPoint{.points = 2});
    EXPECT_EQ(stats::start_stats_summary(session).get(), reference::summary(session));
    session.rollback();
}

// Against every letters round and every answer: each student's newest rounds per language, and
// each language's newest sittings, however the names and languages are stored.
TEST_P(SameAsThePlainComputation, TheProgressPage) {
    Session session = open();
    // Both sides end in progress_report(): one overload picks what it needs from the session, the
    // other is handed all the letters rounds, under any alias, and all the answers.
    const std::set<std::string> letters(std::begin(LETTERS_ALIASES), std::end(LETTERS_ALIASES));
    EXPECT_EQ(progress::progress_report(session),
              progress::progress_report(session.select({.names = letters}),
                                        session.select_letter_answers()));
}

// Checks the queries first and then the dialog's rows built on them. The call without a limit is
// held against ten students, the one with 0 against all of them.
TEST_P(SameAsThePlainComputation, TheChampionsListInEveryViewAndFilter) {
    Session session = open();
    EXPECT_EQ(get_keyboard_champions(session), reference::champions(session));
    for (const auto& filters : every_filter()) {
        SCOPED_TRACE(describe(filters));
        const auto& [challenge, level, language] = filters;
        EXPECT_EQ(get_best_students(session, challenge, level, language),
                  reference::best_students(session, filters, 10));
        EXPECT_EQ(get_best_students(session, challenge, level, language, 0),
                  reference::best_students(session, filters, 0));
        EXPECT_EQ(get_filtered_competitors(session, challenge, level, language),
                  reference::competitors(session, filters));
        // What the dialog shows: the label and every column of every line.
        for (int view : {stats::CHAMPION_VIEW_STUDENTS, stats::CHAMPION_VIEW_RECORDS}) {
            // The expected rows depend on view and filter: the ten best students in the student
            // view; in the records view, the champions when nothing is filtered and the
            // competitors otherwise.
            const auto list = stats::champion_rows(session, view, filters);
            std::vector<ChampionRow> expected;
            if (view == stats::CHAMPION_VIEW_STUDENTS)
                expected = reference::best_students(session, filters, 10);
            else if (!filters.any())
                expected = reference::champions(session);
            else
                for (const auto& row : reference::competitors(session, filters))
                    expected.push_back(challenge_row_from_record(row));
            // Fatal on purpose, because the loop indexes list.rows by the expected size.
            ASSERT_EQ(list.rows.size(), expected.size()) << "view " << view;
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(stats::champion_columns(list.rows[i], static_cast<int>(i + 1)),
                          stats::champion_columns(expected[i], static_cast<int>(i + 1)))
                    << "view " << view << ", line " << i + 1;
        }
    }
}

// Mixes ordinary values with ones that need not match anything: an unknown challenge, levels 0 and
// 7, language 2, an empty student, and names with spaces around them or in capitals. Both sides
// must agree on which rows match, not only on which is best.
TEST_P(SameAsThePlainComputation, TheRecordLookUps) {
    Session session = open();
    std::vector<std::string> students{"", "علي", " علي ", "ALI", "ss"};
    for (int i = 0; i < 8; ++i) students.push_back("طالب " + std::to_string(i));
    for (const std::string& name :
         {std::string(LETTERS_RECORD_NAME), std::string(LETTERS_CHALLENGE),
          std::string(WORDS_CHALLENGE), std::string("تحدي آخر")}) {
        for (int level : {0, 1, 2, 3, 7}) {
            for (int language : {0, 1, 2}) {
                SCOPED_TRACE(name + " " + std::to_string(level) + " " + std::to_string(language));
                const auto record = reference::best_record(session, name, level, language, {});
                EXPECT_EQ(get_best_record_entry(session, name, level, language), record);
                // The level look-up answers -1 when there is no record, which differs from a
                // record whose count is 0 or missing.
                EXPECT_EQ(get_best_record_for_level(session, name, level, language),
                          record ? record->correct.value_or(0) : -1);
                for (const auto& student : students)
                    EXPECT_EQ(
                        get_student_best_record_entry(session, name, level, language, student),
                        reference::best_record(session, name, level, language, student))
                        << student;
            }
        }
    }
}

// Sizes that fill every cell, overflow the ten best students, and leave whole groups empty;
// few students over many rounds make ties and several current bests of one name.
INSTANTIATE_TEST_SUITE_P(
    Files, SameAsThePlainComputation,
    ::testing::Values(
        FileCase{"empty", {}, false},
        FileCase{"a few rounds", {.rounds = 12, .history = 3, .answers = 0, .students = 5}, true},
        // Fewer sittings in each language than the progress page compares.
        FileCase{"few sittings, odd rows",
                 {.rounds = 300, .history = 10, .answers = 40, .students = 6},
                 true},
        FileCase{"few students, odd rows",
                 {.rounds = 600, .history = 80, .answers = 100, .students = 14},
                 true},
        FileCase{"a class, odd rows",
                 {.rounds = 5'000, .history = 400, .answers = 0, .students = 60},
                 true},
        // More winners than one statement's worth of ids.
        FileCase{"many students, odd rows",
                 {.rounds = 4'000, .history = 10, .answers = 0, .students = 1'500},
                 true},
        FileCase{"a school", test::results_size(30'000), false}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, and they must
        // differ within the suite. Each other character becomes its own underscore, so "few
        // students, odd rows" turns into "few_students__odd_rows". The cast matters because
        // isalnum is undefined for negative char values.
        std::string name = info.param.what;
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

}  // namespace
}  // namespace zerbavo
