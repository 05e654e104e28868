/*
 * Checks the statistics code against real SQLite files: the exact text of the report, its totals
 * at the edge of the 64-bit range, the champion lists, and the rename, delete and reset
 * operations. Each test gets its own fixture with two connections to one file, a session for the
 * program's own path and a plain SQLite connection for rows, locks and triggers that the session
 * would not produce. Writes on one connection have to be committed before the other can write or
 * see them, so the helpers leave no transaction open. The later tests compare table contents, and
 * for failed changes the raw bytes of the file, before and after a call.
 */
#include "core/stats.h"

#include "core/vocabulary.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zerbavo::stats {
namespace {

using namespace database;

// The letters challenge occurs under two spellings, and the tests mix them on purpose. Rows under
// either one must land in the same grid cell and history section, which are titled with the
// LETTERS spelling.
const std::string LETTERS_STORED = "تحدي الأحرف";
const std::string LETTERS = "تحدي الحروف";
const std::string WORDS = "تحدي الكلمات";

// A fixed moment, so the report's date is known.
const auto NOW = std::chrono::system_clock::from_time_t(1'800'000'000);

// Reads the file past SQLite, in binary mode so that no newline translation hides or invents a
// difference. Two results are equal only if the database file is identical byte for byte.
std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Member order matters here. The folder must exist before the session opens the file in it, and
// the session must come before `raw`, which opens without the create flag and would throw if the
// file were not there. Destruction runs in reverse, so both connections close before the folder
// object goes.
class Stats : public ::testing::Test {
protected:
    test::TempDir folder;
    std::filesystem::path file = folder / "zerbavo.db";
    // Tests that hold the file from another connection need not wait the program's 5 s.
    Session session = open_database(
        file, [] { return NOW; }, std::chrono::milliseconds(200));
    // Another program on the same file: writes what the session would fill in (null times).
    SQLite::Database raw{file, SQLite::OPEN_READWRITE};

    // Adds one round through the session and returns the row, whose id later identifies it in
    // lists, renames and deletes. The defaults make an active round with 10 questions and a score
    // of 90, so a test spells out only what it depends on.
    Acheivment round(const std::string& name, std::optional<std::string> student, int level,
                     int language, std::optional<int> correct, bool achievement = true,
                     std::optional<int> questions = 10, std::optional<int> scores = 90) {
        auto row = session.add(Acheivment{.name = name,
                                          .student_name = std::move(student),
                                          .questions = questions,
                                          .scores = scores,
                                          .avrage = 1.0,
                                          .correct = correct,
                                          .level = level,
                                          .language = language,
                                          .is_achievement = achievement});
        // The commit ends the write transaction. Left open, it would make the next insert through
        // `raw` fail as busy, since SQLite allows one writer at a time.
        session.commit();
        return row;
    }

    // `broken_at` null stays null.
    void history(const std::string& challenge, int level, std::optional<int> language,
                 std::optional<std::string> previous_holder, std::optional<int> previous_record,
                 const std::string& new_holder, int new_record,
                 std::optional<std::string> broken_at) {
        // Runs outside any explicit transaction, so the row is committed as soon as exec() returns
        // and the session's next read can find it.
        SQLite::Statement insert(raw,
                                 "INSERT INTO record_history (challenge_name, level, language, "
                                 "previous_holder, previous_record, new_holder, new_record, "
                                 "broken_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, challenge);
        insert.bind(2, level);
        // The one-argument bind stores NULL. That keeps a missing language, holder, record or date
        // distinct from 0 or an empty string, which the report prints differently in the case of
        // the previous record.
        language ? insert.bind(3, *language) : insert.bind(3);
        previous_holder ? insert.bind(4, *previous_holder) : insert.bind(4);
        previous_record ? insert.bind(5, *previous_record) : insert.bind(5);
        insert.bind(6, new_holder);
        insert.bind(7, new_record);
        broken_at ? insert.bind(8, *broken_at) : insert.bind(8);
        insert.exec();
    }

    // The tests compare this list with names in the order the rows were inserted, so it shows both
    // which rows remain and which of them were renamed.
    std::vector<std::string> holders() {
        std::vector<std::string> names;
        for (const auto& row : session.select_history()) names.push_back(row.new_holder);
        return names;
    }

    // Taken from the same clock value as the session and converted to local time, so the expected
    // date fits whatever time zone the test runs in. The moment is 2027-01-15 08:00 UTC, which is
    // still the 14th in a zone nine hours behind. The first 10 characters are the date.
    const std::string today = local_timestamp(NOW).substr(0, 10);
};

// Two challenges, three levels and two languages give 12 cells, each with the text for no record.
// The last line has no newline, so the test that uses it adds one itself.
constexpr const char* EMPTY_GRID =
    "تحدي الحروف:\n"
    "المستوى المبتدئ:\n"
    "العربية: لا يوجد\n"
    "الإنجليزية: لا يوجد\n"
    "المستوى المتوسط:\n"
    "العربية: لا يوجد\n"
    "الإنجليزية: لا يوجد\n"
    "مستوى المحترفين:\n"
    "العربية: لا يوجد\n"
    "الإنجليزية: لا يوجد\n"
    "تحدي الكلمات:\n"
    "المستوى المبتدئ:\n"
    "العربية: لا يوجد\n"
    "الإنجليزية: لا يوجد\n"
    "المستوى المتوسط:\n"
    "العربية: لا يوجد\n"
    "الإنجليزية: لا يوجد\n"
    "مستوى المحترفين:\n"
    "العربية: لا يوجد\n"
    "الإنجليزية: لا يوجد";

// With no rounds there is nothing to divide by, and both averages must print as 0. An empty
// history collapses to a single line instead of the grid of sections.
TEST_F(Stats, TheReportOfAnEmptyDatabase) {
    EXPECT_EQ(build_stats_summary(session),
              "مؤشرات الأداء في زيربافو.\n"
              "بتاريخ: " +
                  today +
                  "\n"
                  "\n"
                  "إجمالي عدد الجولات في ساحة التحدي: 0 جولة\n"
                  "إجمالي جولات تحدي الأحرف: 0 جولة\n"
                  "إجمالي جولات تحدي الكلمات: 0 جولة\n"
                  "متوسط عدد العناصر المجمعة لجميع الجولات: 0 سؤال مجاب\n"
                  "متوسط الأداء في جميع الجولات: 0%\n"
                  "نقاطك الذهبية: 0\n"
                  "\n"
                  "الأرقام القياسية:\n" +
                  EMPTY_GRID +
                  "\n"
                  "\n"
                  "السجل الكامل لكسر الأرقام القياسية:\n"
                  "لا يوجد سجل موثق حتى الآن.\n");
}

// The 8 rounds split into 3 words rounds and 5 letters rounds, because each name other than the
// words challenge counts as letters, even the unknown one. Null questions and scores add 0 but
// their rounds still count in the divisor: 10+10+11+0+9+5+3+0 = 48 and 48 / 8 = 6, while the
// scores add up to 408 and 408 / 8 = 51.
TEST_F(Stats, TheReportOfAMixedDatabase) {
    // Ties, names null and blank, a retired round, an unknown challenge, level and language.
    round(LETTERS_STORED, "علي", 1, 0, 12, true, 10, 100);
    round(LETTERS, "منى", 1, 0, 12, true, 10, 99);  // a tie: the earlier row is printed
    round(WORDS, std::nullopt, 3, 1, 20, true, 11, 99);
    // Language 5 is not a known code and falls into the Arabic cell. The blank name is printed
    // with the same fallback text as a null one.
    round(LETTERS_STORED, "", 2, 5, 7, true, std::nullopt, std::nullopt);
    round(LETTERS_STORED, "علي", 1, 0, 30, false, 9, 50);  // counted, never in the grid
    round("تحدي قديم", "علي", 1, 0, 50, true, 5, 40);      // a letters round without a cell
    // Counts as a words round, but level 7 has no cell, so its 40 correct answers appear nowhere
    // in the grid.
    round(WORDS, "سارة", 7, 0, 40, true, 3, 20);
    // A null correct count reads as 0 and still takes the empty cell, so the report shows a record
    // of 0 with its holder rather than no record.
    round(WORDS, "سارة", 2, 0, std::nullopt, true, std::nullopt, std::nullopt);
    session.add(GoldPoint{.points = 3});
    session.add(GoldPoint{.points = 3});
    // A gold point row without points adds nothing, so the expected total is 3 + 3 = 6.
    session.add(GoldPoint{.points = std::nullopt});
    session.commit();

    // The first three rows share one cell despite the two spellings. They are printed newest
    // first, with the undated one last, and the time is cut to minutes, not rounded: 09:05:59
    // becomes 09:05. A null previous record prints as none, while the stored 0 two rows below
    // prints as 0.
    history(LETTERS, 1, 0, std::nullopt, std::nullopt, "علي", 12, "2026-03-04 09:05:59.000001");
    history(LETTERS_STORED, 1, 0, "علي", 12, "منى", 13, "2026-03-04 14:07:09.500000");
    history(LETTERS, 1, 0, "", 0, "خالد", 1, std::nullopt);
    // A null language is listed under Arabic, like an unknown code.
    history(WORDS, 3, std::nullopt, std::nullopt, std::nullopt, "سارة", 5,
            "2025-12-31 23:59:00.000000");
    // Neither this row nor the next has a section, the first for its challenge and the second for
    // its level 9, so the expected text contains no line with a record of 50.
    history("تحدي قديم", 1, 0, std::nullopt, std::nullopt, "علي", 50, "2026-03-05 10:00:00.0");
    history(LETTERS, 9, 0, std::nullopt, std::nullopt, "علي", 50, "2026-03-05 10:00:00.0");

    EXPECT_EQ(build_stats_summary(session),
              "مؤشرات الأداء في زيربافو.\n"
              "بتاريخ: " +
                  today +
                  "\n"
                  "\n"
                  "إجمالي عدد الجولات في ساحة التحدي: 8 جولة\n"
                  "إجمالي جولات تحدي الأحرف: 5 جولة\n"
                  "إجمالي جولات تحدي الكلمات: 3 جولة\n"
                  "متوسط عدد العناصر المجمعة لجميع الجولات: 6 سؤال مجاب\n"  // 48 / 8
                  "متوسط الأداء في جميع الجولات: 51%\n"                     // 408 / 8
                  "نقاطك الذهبية: 6\n"
                  "\n"
                  "الأرقام القياسية:\n"
                  "تحدي الحروف:\n"
                  "المستوى المبتدئ:\n"
                  "العربية: 12 لصاحبه: علي\n"
                  "الإنجليزية: لا يوجد\n"
                  "المستوى المتوسط:\n"
                  "العربية: 7 لصاحبه: غير موثق\n"
                  "الإنجليزية: لا يوجد\n"
                  "مستوى المحترفين:\n"
                  "العربية: لا يوجد\n"
                  "الإنجليزية: لا يوجد\n"
                  "تحدي الكلمات:\n"
                  "المستوى المبتدئ:\n"
                  "العربية: لا يوجد\n"
                  "الإنجليزية: لا يوجد\n"
                  "المستوى المتوسط:\n"
                  "العربية: 0 لصاحبه: سارة\n"
                  "الإنجليزية: لا يوجد\n"
                  "مستوى المحترفين:\n"
                  "العربية: لا يوجد\n"
                  "الإنجليزية: 20 لصاحبه: غير موثق\n"
                  "\n"
                  "السجل الكامل لكسر الأرقام القياسية:\n"
                  "تحدي الحروف:\n"
                  "المستوى المبتدئ:\n"
                  "العربية:\n"
                  "2026-03-04 14:07: كسر منى الرقم السابق 12 لصاحبه علي وسجل 13.\n"
                  "2026-03-04 09:05: كسر علي الرقم السابق لا يوجد لصاحبه غير موثق وسجل 12.\n"
                  "بدون تاريخ: كسر خالد الرقم السابق 0 لصاحبه غير موثق وسجل 1.\n"
                  "الإنجليزية:\n"
                  "لا يوجد سجل موثق.\n"
                  "المستوى المتوسط:\n"
                  "العربية:\n"
                  "لا يوجد سجل موثق.\n"
                  "الإنجليزية:\n"
                  "لا يوجد سجل موثق.\n"
                  "مستوى المحترفين:\n"
                  "العربية:\n"
                  "لا يوجد سجل موثق.\n"
                  "الإنجليزية:\n"
                  "لا يوجد سجل موثق.\n"
                  "تحدي الكلمات:\n"
                  "المستوى المبتدئ:\n"
                  "العربية:\n"
                  "لا يوجد سجل موثق.\n"
                  "الإنجليزية:\n"
                  "لا يوجد سجل موثق.\n"
                  "المستوى المتوسط:\n"
                  "العربية:\n"
                  "لا يوجد سجل موثق.\n"
                  "الإنجليزية:\n"
                  "لا يوجد سجل موثق.\n"
                  "مستوى المحترفين:\n"
                  "العربية:\n"
                  "2025-12-31 23:59: كسر سارة الرقم السابق لا يوجد لصاحبه غير موثق وسجل 5.\n"
                  "الإنجليزية:\n"
                  "لا يوجد سجل موثق.\n");
}

// The report's figures: the two averages and the gold points.
std::string figures(const std::string& report) {
    // Cuts from the line of the first average to the end of the gold points line, without its
    // newline. If the first label were missing, find() would return npos and substr() would throw,
    // so a changed label fails the test loudly.
    const auto begin = report.find("متوسط عدد");
    const auto end = report.find('\n', report.find("نقاطك الذهبية"));
    return report.substr(begin, end - begin);
}

// The sums must be held in more than 64 bits. Questions in the first case total 2 * (2^63 - 1) + 1
// = 2^64 - 1, and a third of that is 6148914691236517205. Scores total 2^64 + 98, giving
// 6148914691236517238. Gold points are a plain total, so they stop at the limit instead: the
// maximum plus 3 stays the maximum. In the second case the questions average ends in .5, and the
// half is dropped toward zero.
TEST_F(Stats, TotalsAtTheLimitsOfStoredValuesAreRightOrCappedNeverWrapped) {
    const struct {
        const char* what;
        const char* rows;  // questions, scores
        const char* points;
        std::string shown;
    } cases[] = {
        {"the largest values",
         "(9223372036854775807, 9223372036854775807), (9223372036854775807, "
         "9223372036854775807), (1, 100)",
         "(9223372036854775807), (3)",
         "متوسط عدد العناصر المجمعة لجميع الجولات: 6148914691236517205 سؤال مجاب\n"
         "متوسط الأداء في جميع الجولات: 6148914691236517238%\n"
         "نقاطك الذهبية: 9223372036854775807"},
        {"the smallest values", "(-9223372036854775808, -9223372036854775808), (-1, 0)",
         "(-9223372036854775808), (-3)",
         "متوسط عدد العناصر المجمعة لجميع الجولات: -4611686018427387904 سؤال مجاب\n"
         "متوسط الأداء في جميع الجولات: -4611686018427387904%\n"
         "نقاطك الذهبية: -9223372036854775808"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs the tables to itself, since any row left from the previous one would
        // change both the sums and the divisor.
        raw.exec("DELETE FROM acheivements; DELETE FROM goldpoints;");
        // SQLite names the columns of a bare VALUES list column1 and column2, which lets a case
        // give just its number pairs while the name stays fixed. The insert goes through `raw`
        // because round() takes int and could not carry these values.
        raw.exec(std::string("INSERT INTO acheivements (name, questions, scores) SELECT 'x', "
                             "column1, column2 FROM (VALUES ") +
                 c.rows + ")");
        raw.exec(std::string("INSERT INTO goldpoints (points) VALUES ") + c.points);
        EXPECT_EQ(figures(build_stats_summary(session)), c.shown);
    }
    EXPECT_EQ(saturating_add(INT64_MAX, 1), INT64_MAX);
    EXPECT_EQ(saturating_add(INT64_MIN, -1), INT64_MIN);
    // Operands of opposite sign cannot overflow, so the exact sum must come back even when both
    // are at their limits.
    EXPECT_EQ(saturating_add(INT64_MAX, INT64_MIN), -1);
}

// Summed in parts side by side, every round counts once, whatever its id: here the ends of the
// range and the rows either side of a part's edge.
TEST_F(Stats, TheReportBuiltInPartsCountsEveryRoundOnce) {
    // The questions are successive powers of 4 and the scores twice that, so each row leaves its
    // own mark on the sums. All nine give 87381 questions, an average of 9709, and 174762 points,
    // an average of 19418. A row skipped or taken twice would also shift the round count. The
    // words rounds sit at the lowest id, at 0 and at the highest.
    raw.exec(
        "INSERT INTO acheivements (id, name, questions, scores) VALUES "
        "(-9223372036854775808, 'تحدي الكلمات', 1, 2), (-9223372036854775807, 'x', 4, 8), "
        "(-1, 'x', 16, 32), (0, 'تحدي الكلمات', 64, 128), (1, 'x', 256, 512), "
        "(4611686018427387903, 'x', 1024, 2048), (4611686018427387904, 'x', 4096, 8192), "
        "(9223372036854775806, 'x', 16384, 32768), "
        "(9223372036854775807, 'تحدي الكلمات', 65536, 131072)");
    const std::string whole = build_stats_summary(session);
    EXPECT_EQ(start_stats_summary(session, 1).get(), whole);
    // Six rows remain and the lowest id is now 0, so the parts have to cover a range that no
    // longer starts at the negative limit.
    raw.exec("DELETE FROM acheivements WHERE id < 0");
    EXPECT_EQ(start_stats_summary(session, 2).get(), build_stats_summary(session));
}

// The single line for no history at all depends on the table being empty, not on whether a row
// fits a section. Here the full grid is expected, with its sections empty and the holder's name
// absent.
TEST_F(Stats, HistoryOutsideTheGridStillCountsAsAHistory) {
    history("تحدي قديم", 1, 0, std::nullopt, std::nullopt, "علي", 50, std::nullopt);
    const std::string text = format_record_history(session);
    EXPECT_EQ(text.find("لا يوجد سجل موثق حتى الآن."), std::string::npos);
    EXPECT_EQ(text.find("علي"), std::string::npos);
    // The full stop right after the phrase matters: it matches the text of an empty section and
    // not the longer sentence for an empty table, which begins with the same words.
    EXPECT_NE(text.find("العربية:\nلا يوجد سجل موثق."), std::string::npos);
}

// What a page built beside the dialog reads: committed rows over a reader on another thread,
// the session's own unsaved ones inside its open transaction; its failure comes from get().
TEST_F(Stats, ReadingOnAThreadOfItsOwn) {
    round(WORDS, "علي", 1, 0, 5);
    const auto rounds = [](Session& reader) { return reader.select().size(); };
    EXPECT_EQ(start_reading(session, rounds).get(), 1U);
    // Deliberately not committed. A second connection would still count 1 round, so a result of 2
    // shows that the reading ran on the session itself.
    session.add(Acheivment{.name = WORDS, .level = 1});
    EXPECT_EQ(start_reading(session, rounds).get(), 2U) << "inside the open transaction";
    // Drops the unsaved round and closes the transaction, so the failing read below starts from a
    // session with no pending changes.
    session.rollback();
    // The call itself must not throw, as it stands outside the EXPECT_THROW. The explicit return
    // type is needed because a lambda that only throws would otherwise be deduced as returning
    // void.
    auto failed = start_reading(session, [](Session&) -> int { throw StoreError("تعذر", ""); });
    EXPECT_THROW(failed.get(), StoreError);
}

// A missing filter adds no words, and level 0 is treated as missing too. Level 7 has no name and
// is written as a number, while language 5 reads as Arabic just as 0 does.
TEST_F(Stats, FilterDescriptions) {
    const struct {
        std::optional<std::string> challenge;
        std::optional<int> level, language;
        std::string expected;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "P."},
        {WORDS, 3, 1, "P في تحدي الكلمات مستوى المحترفين لغة الإنجليزية."},
        {std::nullopt, 0, 0, "P لغة العربية."},
        {LETTERS, 7, 5, "P في تحدي الحروف المستوى 7 لغة العربية."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filter_description("P", c.challenge, c.level, c.language), c.expected)
            << c.expected;
}

// The three rounds have 20, 25 and 30 correct answers, so the order of each list tells how it was
// sorted. The student view goes by correct answers, 25 before 20, and the unfiltered record view
// follows the grid, letters before words, whatever the counts.
TEST_F(Stats, ChampionViewsAndTheirLabels) {
    const auto ali = round(LETTERS_STORED, "علي", 1, 0, 20);
    const auto mona = round(WORDS, "منى", 2, 1, 25);
    const auto odd = round(WORDS, std::nullopt, 7, 5, 30);

    auto ids = [](const ChampionList& list) {
        std::vector<std::int64_t> result;
        for (const auto& row : list.rows) result.push_back(row.record.id);
        return result;
    };
    const auto students = champion_rows(session, CHAMPION_VIEW_STUDENTS, {});
    EXPECT_EQ(students.label, "يعرض أفضل 10 طلاب.");
    EXPECT_EQ(ids(students), (std::vector{mona.id, ali.id})) << "unnamed rows are no students";

    const auto champions = champion_rows(session, CHAMPION_VIEW_RECORDS, {});
    EXPECT_EQ(champions.label, "يعرض أبطال كل تحدي حسب المستوى واللغة.");
    EXPECT_EQ(ids(champions), (std::vector{ali.id, mona.id})) << "level 7 has no champion";

    // Filtering by a challenge turns the view into a ranking of its rounds by correct answers. It
    // is not tied to the grid, so the unnamed level 7 round is listed, and first, with 30.
    const auto words = champion_rows(session, CHAMPION_VIEW_RECORDS, {.challenge_name = WORDS});
    EXPECT_EQ(words.label, "يعرض أقوى المتنافسين في تحدي الكلمات.");
    EXPECT_EQ(ids(words), (std::vector{odd.id, mona.id}));
    // The first column is the number passed in, not the row's place in its list: the check after
    // this one passes 2 for row 0. Level 7 appears as a bare number and the stored letters
    // spelling is replaced by the displayed one.
    EXPECT_EQ(champion_columns(words.rows[0], 1),
              (std::array<std::string, 6>{"1", "غير موثق", "30", WORDS, "7", "العربية"}));
    EXPECT_EQ(
        champion_columns(champions.rows[0], 2),
        (std::array<std::string, 6>{"2", "علي", "20", LETTERS, "المستوى المبتدئ", "العربية"}));
}

// A history row belongs to the champion only if challenge, level, language, new holder and new
// record all agree. The first row does, although its challenge is spelled differently. The others
// each miss on one point or more: holder and record 13, record 9, language 1, and the words
// challenge.
TEST_F(Stats, RenamingAChampionRenamesTheHistoryOfThatRecordOnly) {
    const auto ali = round(LETTERS_STORED, "علي", 1, 0, 12);
    history(LETTERS, 1, 0, std::nullopt, std::nullopt, "علي", 12, "2026-01-01 10:00:00.0");
    history(LETTERS, 1, 0, "علي", 12, "منى", 13, "2026-01-02 10:00:00.0");  // previous holder
    history(LETTERS, 1, 0, std::nullopt, std::nullopt, "علي", 9, "2026-01-01 09:00:00.0");
    history(LETTERS, 1, 1, std::nullopt, std::nullopt, "علي", 12, "2026-01-01 09:00:00.0");
    history(WORDS, 1, 0, std::nullopt, std::nullopt, "علي", 12, "2026-01-01 09:00:00.0");

    // Spaces and tabs are stripped from both ends, while the space between the two names is kept.
    ASSERT_TRUE(rename_champion(session, ali.id, "  علي حسن \t"));
    EXPECT_EQ(session.find_acheivment(ali.id)->student_name, "علي حسن");
    EXPECT_EQ(holders(), (std::vector<std::string>{"علي حسن", "منى", "علي", "علي", "علي"}));
    // The row that names him as the previous holder keeps his old name, since a rename touches
    // only the entry for his own record.
    EXPECT_EQ(session.select_history()[1].previous_holder, "علي");
    EXPECT_FALSE(session.in_transaction()) << "committed";

    // A name that is blank after trimming is replaced by a placeholder. The history entry is found
    // again because the first rename changed it together with the round.
    ASSERT_TRUE(rename_champion(session, ali.id, " \t "));
    EXPECT_EQ(session.find_acheivment(ali.id)->student_name, "غير مسمى");
    EXPECT_EQ(holders()[0], "غير مسمى");

    // A row without a name matches no history row, not even one of an empty holder.
    const auto unnamed = round(WORDS, std::nullopt, 1, 0, 12);
    history(WORDS, 1, 0, std::nullopt, std::nullopt, "", 12, "2026-01-01 09:00:00.0");
    // The round gets its name, but the history row with an empty holder stays empty: null and ""
    // are not treated as the same person.
    ASSERT_TRUE(rename_champion(session, unnamed.id, "سارة"));
    EXPECT_EQ(session.find_acheivment(unnamed.id)->student_name, "سارة");
    EXPECT_EQ(holders(), (std::vector<std::string>{"غير مسمى", "منى", "علي", "علي", "علي", ""}));

    session.remove(unnamed);
    session.commit();
    EXPECT_FALSE(rename_champion(session, unnamed.id, "x")) << "a row gone is left alone";
}

// All three rounds are in one cell with 15, 11 and 14 correct answers. Deleting the 15 removes
// only the history row in which he set that record, and the row naming him as previous holder
// stays. The cell then goes to 11, because the round with 14 is retired and cannot become
// champion.
TEST_F(Stats, DeletingAChampionTakesItsHistoryAndLeavesTheNextBest) {
    const auto ali = round(LETTERS_STORED, "علي", 2, 1, 15);
    const auto mona = round(LETTERS, "منى", 2, 1, 11);
    const auto retired = round(LETTERS, "سارة", 2, 1, 14, false);
    history(LETTERS, 2, 1, std::nullopt, std::nullopt, "منى", 11, "2026-01-01 09:00:00.0");
    history(LETTERS, 2, 1, "منى", 11, "علي", 15, "2026-01-01 10:00:00.0");
    history(LETTERS, 2, 1, "علي", 15, "سارة", 16, "2026-01-01 11:00:00.0");
    session.add(GoldPoint{.points = 3});
    session.commit();

    ASSERT_TRUE(delete_champion(session, ali.id));
    EXPECT_FALSE(session.find_acheivment(ali.id));
    EXPECT_EQ(holders(), (std::vector<std::string>{"منى", "سارة"}));
    EXPECT_EQ(session.find_acheivment(retired.id)->is_achievement, false);
    EXPECT_EQ(session.select_goldpoints().size(), 1u) << "gold points stay";
    const auto champions = champion_rows(session, CHAMPION_VIEW_RECORDS, {});
    ASSERT_EQ(champions.rows.size(), 1u);
    EXPECT_EQ(champions.rows[0].record.id, mona.id);

    ASSERT_TRUE(delete_champion(session, mona.id));
    // The retired round is still stored, yet the cell is now empty, so deleting the last champion
    // does not bring it back.
    EXPECT_TRUE(champion_rows(session, CHAMPION_VIEW_RECORDS, {}).rows.empty());
    EXPECT_FALSE(delete_champion(session, mona.id));
}

// All three tables are filled first, so an empty result says something about each. The reset has
// to commit by itself, as the test calls no commit after it.
TEST_F(Stats, ResetEmptiesEveryTable) {
    round(LETTERS, "علي", 1, 0, 12);
    history(LETTERS, 1, 0, std::nullopt, std::nullopt, "علي", 12, std::nullopt);
    session.add(GoldPoint{.points = 3});
    session.commit();
    reset_all(session);
    EXPECT_FALSE(session.in_transaction());
    EXPECT_TRUE(session.select().empty());
    EXPECT_TRUE(session.select_goldpoints().empty());
    EXPECT_TRUE(session.select_history().empty());
}

TEST_F(Stats, AFailedChangeIsRolledBackAndLeavesTheFileAsItWas) {
    const auto ali = round(LETTERS_STORED, "علي", 1, 0, 12);
    history(LETTERS, 1, 0, std::nullopt, std::nullopt, "علي", 12, std::nullopt);
    session.add(GoldPoint{.points = 3});
    session.commit();

    // RAISE(ABORT) undoes only the statement that fired the trigger and leaves the transaction
    // open. The steps before it, such as the renamed round in the first case, therefore disappear
    // only if the operation rolls back. The last case uses a lock instead of a trigger, marked by
    // an empty `refusal`.
    const struct {
        std::string what, refusal;  // a trigger that fails the last step of the change
        std::function<void()> change;
        std::string_view message;
    } cases[] = {
        {"rename: the history after the row", "BEFORE UPDATE ON record_history",
         [&] { rename_champion(session, ali.id, "منى"); }, RENAME_FAILED},
        {"delete: the row after its history", "BEFORE DELETE ON acheivements",
         [&] { delete_champion(session, ali.id); }, DELETE_FAILED},
        {"reset: the history after the rounds", "BEFORE DELETE ON record_history",
         [&] { reset_all(session); }, RESET_FAILED},
        {"reset: another program holds the file", "", [&] { reset_all(session); }, RESET_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Creating the trigger writes to the file, so it has to come before the snapshot of the
        // bytes, or the comparison below would fail for that reason alone.
        if (!c.refusal.empty())
            raw.exec("CREATE TRIGGER refuse " + c.refusal +
                     " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        // Taken before the exclusive lock as well. Under POSIX file locking, closing any handle on
        // a file releases the locks the process holds on it, so reading here later could silently
        // undo the lock this case relies on.
        const std::string before = file_bytes(file);
        const auto rows = session.select();
        // Holds the file until the ROLLBACK below, far longer than the session's 200 ms wait, so
        // the reset must give up with an error.
        if (c.refusal.empty()) raw.exec("BEGIN EXCLUSIVE");
        try {
            c.change();
            // Reached only if the change went through. It records a failure without leaving the
            // loop body, so the trigger or lock is still cleared up.
            ADD_FAILURE() << "changed";
        } catch (const StoreError& error) {
            // A lock held by another program is named as such.
            const std::string in_use =
                c.refusal.empty() ? "\nملف النتائج مستخدم الآن من برنامج آخر." : "";
            EXPECT_EQ(error.what(), std::string(c.message) + in_use);
        }
        EXPECT_FALSE(session.in_transaction());
        // Compared while the trigger still exists or the lock is still held, since dropping the
        // trigger changes the file again.
        EXPECT_EQ(file_bytes(file), before);
        // Needed before the next case, which creates a trigger of the same name, and before the
        // reads below, which an exclusive lock could block.
        if (!c.refusal.empty())
            raw.exec("DROP TRIGGER refuse");
        else
            raw.exec("ROLLBACK");
        // Read through the session itself, so this also shows that it still works after the
        // failure and kept none of the undone changes.
        EXPECT_EQ(session.select(), rows);
        EXPECT_EQ(holders(), std::vector<std::string>{"علي"});
        EXPECT_EQ(session.select_goldpoints().size(), 1u);
    }
}

}  // namespace
}  // namespace zerbavo::stats
