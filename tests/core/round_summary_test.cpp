/*
 * Checks the text a player gets at the end of a round, from single numbers up to the whole
 * summary, against literal Arabic sentences. The first tests call the rounding, formatting and
 * averaging functions directly; the next ones build the performance feedback from counts and an
 * attempt history. The fixture tests run a whole RoundResult through decide_record, describe and
 * store_round, in that order, on a database file in a temporary folder. In a history, an entry of
 * 1 is an answer right at the first attempt and a higher entry a retried one.
 */
#include "core/round_summary.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zerbavo {
namespace {
using round_summary::Number;

// std::getline drops the line ends but keeps empty lines in the middle, so an index into the
// result is a line number counted from 0. A final newline adds no empty entry, and empty text
// gives an empty vector.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The comparison is exact, without a tolerance, so round_to must return the very double that the
// expected literal stands for. Scaling before rounding can fake a tie: 2.675 * 100 comes out as
// exactly 267.5 in double arithmetic and would end up as 2.68, although the stored value lies
// below the half.
TEST(Numbers, RoundingIsHalfToEvenOnTheExactBinaryValue) {
    struct Case {
        double value;
        int places;
        double expected;
    };
    // The doubles directly on either side of 0.125. They confine the tie rule to the one exact
    // half: 0.125 goes to 0.12 by the even digit, while the very next double above it must already
    // give 0.13.
    const double below_eighth = std::nextafter(0.125, 0.0);
    const double above_eighth = std::nextafter(0.125, 1.0);
    // The last rows cover the ends of the range: 1e300 has no digits after the point to drop, and
    // 5e-324, the smallest positive double, goes to 0. 9007199254740993 is 2^53 + 1, which no
    // double holds, so both columns become 9007199254740992 and the row asks for a whole number to
    // come back unchanged.
    const Case cases[] = {
        {1.625, 2, 1.62},  // exact half: the even digit
        {1.375, 2, 1.38},
        {0.125, 2, 0.12},
        {below_eighth, 2, 0.12},
        {above_eighth, 2, 0.13},
        {2.675, 2, 2.67},  // stored just below 2.675
        {1.005, 2, 1.0},   // stored just below 1.005
        {0.05, 1, 0.1},    // stored just above 0.05
        {0.35, 1, 0.3},    // stored just below 0.35
        {5.0 / 3, 2, 1.67},
        {4.0 / 3, 2, 1.33},
        {50.0 / 3, 1, 16.7},
        {29.0 / 3, 1, 9.7},
        {99.95, 1, 100.0},  // stored just above: the carry runs through
                            // every digit
        {9.995, 2, 9.99},   // stored just below
        {0.5, 0, 0.0},
        {1.5, 0, 2.0},
        {2.5, 0, 2.0},
        {-1.625, 2, -1.62},
        {-2.675, 2, -2.67},
        {1234567.125, 2, 1234567.12},
        {4.0, 1, 4.0},
        {1e300, 2, 1e300},
        {9007199254740993.0, 1, 9007199254740993.0},
        {1e-300, 2, 0.0},
        {5e-324, 2, 0.0},
    };
    for (const Case& c : cases) {
        // Hexfloat shows the exact bits; at the default precision 0.125 and its two neighbours
        // would print alike.
        SCOPED_TRACE(testing::Message() << std::hexfloat << c.value << " to " << c.places);
        EXPECT_EQ(round_summary::round_to(c.value, c.places), c.expected);
    }
    // NaN compares unequal to everything, itself included, so EXPECT_EQ cannot be used for it.
    EXPECT_TRUE(std::isnan(round_summary::round_to(std::nan(""), 2)));
    EXPECT_EQ(round_summary::round_to(std::numeric_limits<double>::infinity(), 2),
              std::numeric_limits<double>::infinity());
}

// A Number holds an integer or a double, and a whole double prints like an integer: 4.0 gives "4".
// Other doubles get the fewest digits that read back as the same value, which for 0.1 + 0.2 takes
// seventeen. Neither 1e-5 nor 1e21 may switch to an exponent, and negative zero loses its sign.
TEST(Numbers, FormatKeepsIntegersAndWritesTheShortestDecimal) {
    struct Case {
        Number number;
        const char* expected;
    };
    const Case cases[] = {
        {0LL, "0"},
        {57LL, "57"},
        {-3LL, "-3"},
        {4.0, "4"},
        {0.0, "0"},
        {-0.0, "0"},
        {-2.0, "-2"},
        {1.5, "1.5"},
        {1.33, "1.33"},
        {3.7, "3.7"},
        {16.7, "16.7"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-5, "0.00001"},
        {1e21, "1000000000000000000000"},
        {9007199254740993.0, "9007199254740992"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(round_summary::format_number(c.number), c.expected);
    }
}

// The average is the sum of the history over its length, to two places: {1, 2, 2} is 5 / 3, so
// 1.67. An empty history has no length to divide by and yields the integer 0.
TEST(Numbers, AverageAttemptsIsRoundedAndTheIntegerZeroWhenEmpty) {
    struct Case {
        std::vector<int> history;
        Number expected;
    };
    const Case cases[] = {
        {{}, 0LL},         {{1, 3, 1, 1}, 1.5}, {{1, 1, 1, 2, 2, 2, 2, 2}, 1.62},  // 13 / 8 = 1.625
        {{1, 2, 2}, 1.67}, {{1, 1, 2}, 1.33},   {{1, 1}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.history));
        const Number average = round_summary::average_attempts(c.history);
        // The alternative held is part of the result: two 1s must give the double 1.0, not the
        // integer 1. It also shows in the database, where an average is stored as real and the
        // empty round's 0 as integer.
        EXPECT_EQ(average.index(), c.expected.index());
        EXPECT_EQ(average, c.expected);
    }
    EXPECT_EQ(round_summary::format_number(round_summary::average_attempts({})), "0");
}

// The label also picks the speed scale, besides naming the items in the text. In a one-minute
// round 8 words are fast, while 13 letters are still calm.
const std::string LETTERS = "الحروف";
const std::string WORDS = "الكلمات";

// The three speed comments, from the fastest band to the slowest. The tests compare them character
// for character, punctuation included.
const std::string FAST = "إيقاعك سريع ومناسب للمنافسة.";
const std::string STEADY = "إيقاعك مستقر، ومع قليل من الثقة يمكن رفع السرعة تدريجيًا.";
const std::string CALM =
    "إيقاعك هادئ؛ هذا جيد للتثبيت، والخطوة التالية هي تقليل التردد بين السؤال والإجابة.";
const std::string NO_RETRIES =
    "الثبات: لم تحتج إلى محاولات إضافية في الإجابات المكتملة؛ هذا يدل على ذاكرة جيدة للمفاتيح.";
// One of these closes the feedback. The choice depends on speed, score and retry rate together, as
// the table of cases below shows.
const std::string ADVICE_HARDER =
    "التركيز القادم: حافظ على نفس الهدوء، وجرّب مستوى أصعب أو حاول رفع الرقم القياسي دون التضحية "
    "بالدقة.";
const std::string ADVICE_FASTER =
    "التركيز القادم: دقتك قوية؛ حاول زيادة السرعة قليلًا مع الحفاظ على نفس طريقة الاستماع والكتابة.";
const std::string ADVICE_SLOWER =
    "التركيز القادم: سرعتك واضحة، لكن الأفضل الآن أن تبطئ لحظة قصيرة قبل الكتابة حتى تقل المحاولات "
    "الثانية.";
const std::string ADVICE_REPEATS =
    "التركيز القادم: ركّز على المفاتيح التي سببت التكرار، وابدأ بجولة أبطأ حتى تصبح الإجابة الأولى "
    "أكثر ثباتًا.";
const std::string ADVICE_CONTINUE =
    "التركيز القادم: واصل بنفس المستوى جولة أخرى، وحاول رفع السرعة خطوة صغيرة مع تقليل المحاولات "
    "الإضافية.";

// `correct` first-attempt items, then the rest at two attempts each.
std::vector<int> history_of(int questions, int correct) {
    std::vector<int> history(static_cast<std::size_t>(questions), 2);
    // Needs 0 <= correct <= questions, because fill_n would write past the end for a larger count.
    // history_of(10, 6) is six 1s and four 2s: a retry rate of 40% and an average of 1.4.
    std::fill_n(history.begin(), correct, 1);
    return history;
}

// Speed is items per minute of the level's time, so 24 letters are fast at level 3 (one minute)
// and calm at level 1 (three minutes, 8 per minute). Neighbouring rows sit on either side of a
// limit: 14 letters against 13 for steady, 5 words against 4, and a score of 90 against 89 for the
// harder-level advice.
TEST(PerformanceFeedback, SpeedCommentAndAdviceFollowTheThresholds) {
    struct Case {
        const char* name;
        std::string label;
        int level;
        int questions;
        int correct;
        const std::string& comment;
        const std::string& advice;
    };
    // A perfect score is not enough for the harder-level advice: 14 of 14 at a steady pace is told
    // to speed up. Fast with 20 of 30 right is told to slow down. Calm rounds with weaker scores
    // part on the retry rate: 4 of 10 retried points to the repeated keys, 3 of 10 to another
    // round at the same level.
    const Case cases[] = {
        {"letters fast and accurate", LETTERS, 3, 24, 24, FAST, ADVICE_HARDER},
        {"letters same count over three minutes", LETTERS, 1, 24, 24, CALM, ADVICE_FASTER},
        {"letters steady", LETTERS, 3, 14, 14, STEADY, ADVICE_FASTER},
        {"letters just under steady", LETTERS, 3, 13, 13, CALM, ADVICE_FASTER},
        {"words fast", WORDS, 3, 8, 8, FAST, ADVICE_HARDER},
        {"words steady", WORDS, 3, 5, 5, STEADY, ADVICE_FASTER},
        {"words calm", WORDS, 3, 4, 4, CALM, ADVICE_FASTER},
        {"score 90 and fast", LETTERS, 3, 30, 27, FAST, ADVICE_HARDER},
        {"score 89 and fast", LETTERS, 3, 100, 89, FAST, ADVICE_FASTER},
        {"score 85, calm", LETTERS, 1, 20, 17, CALM, ADVICE_FASTER},
        {"fast but inaccurate", LETTERS, 3, 30, 20, FAST, ADVICE_SLOWER},
        {"retry rate 40", LETTERS, 3, 10, 6, CALM, ADVICE_REPEATS},
        {"retry rate 30", LETTERS, 3, 10, 7, CALM, ADVICE_CONTINUE},
        {"a bare 'كلمات' counts as words", "كلمات", 3, 8, 8, FAST, ADVICE_HARDER},
        {"level 9 runs three minutes", LETTERS, 9, 24, 24, CALM, ADVICE_FASTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = lines_of(round_summary::build_performance_feedback(
            c.label, c.level, c.questions, c.correct, history_of(c.questions, c.correct)));
        // The fixed indexes below rely on this count: heading, speed, accuracy, consistency,
        // advice. A wrong count ends the test here instead of reading past the vector.
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], "تحليل الأداء:");
        // Matching the end leaves the item count and the rate open, so a case is judged by its
        // comment alone.
        EXPECT_TRUE(lines[1].ends_with(" في الدقيقة. " + c.comment)) << lines[1];
        EXPECT_EQ(lines[4], c.advice);
    }
}

// Level 1 lasts three minutes, so 50 items make 50 / 3 = 16.7 per minute and the 29 clean ones
// 9.7. The average is (29 + 21 * 2) / 50 = 1.42, and since each retried item took two attempts,
// the extra attempts equal the retried items.
TEST(PerformanceFeedback, FiguresOfAFiftyItemRound) {
    // 29 of 50 is 57 in double arithmetic, not 58; 21 of 50 retried is 42.
    const std::string text =
        round_summary::build_performance_feedback(LETTERS, 1, 50, 29, history_of(50, 29));
    EXPECT_EQ(
        text,
        "تحليل الأداء:\n"
        "السرعة: أنهيت 50 من الحروف بمعدل 16.7 في الدقيقة. " +
            STEADY +
            "\n"
            "الدقة: 29 إجابة من المحاولة الأولى، أي حوالي 57%. المعدل النظيف هو 9.7 في الدقيقة.\n"
            "الثبات: 21 من الإجابات احتاجت أكثر من محاولة (42%)، بإجمالي 21 محاولات إضافية ومتوسط "
            "1.42 محاولة لكل إجابة.\n" +
            ADVICE_REPEATS);
}

// Without retries the consistency line is one fixed sentence; with retries it gives their count,
// share, extra attempts and the average.
TEST(PerformanceFeedback, ConsistencyLineWithAndWithoutRetries) {
    const auto clean =
        lines_of(round_summary::build_performance_feedback(LETTERS, 3, 6, 6, history_of(6, 6)));
    ASSERT_EQ(clean.size(), 5u);
    EXPECT_EQ(clean[3], NO_RETRIES);
    EXPECT_EQ(clean[2],
              "الدقة: 6 إجابة من المحاولة الأولى، أي حوالي 100%. المعدل النظيف هو 6 في الدقيقة.");

    // Extra attempts add up over every retried item; an entry below 1 adds nothing.
    const std::vector<int> history{1, 4, 2, 1, 0};
    // The line must report 3 retried answers, which is 5 questions less 2 correct, although just
    // two entries exceed 1. The extra attempts are 3 + 1 = 4, so the 0 is not taken as -1, and the
    // average is 8 / 5 = 1.6.
    const auto retried =
        lines_of(round_summary::build_performance_feedback(LETTERS, 3, 5, 2, history));
    ASSERT_EQ(retried.size(), 5u);
    EXPECT_EQ(retried[3],
              "الثبات: 3 من الإجابات احتاجت أكثر من محاولة (60%)، بإجمالي 4 محاولات إضافية ومتوسط "
              "1.6 محاولة لكل إجابة.");
}

// With no questions there is nothing to divide the score or the average by, so the figures give
// way to two fixed sentences after the heading. The text has no newline at its end.
TEST(PerformanceFeedback, NoAnswerGivesThreeLinesOnly) {
    EXPECT_EQ(
        round_summary::build_performance_feedback(WORDS, 2, 0, 0, {}),
        "تحليل الأداء:\n"
        "لم تكتمل أي إجابة صحيحة بعد، لذلك لا توجد سرعة أو دقة يمكن قياسها بثقة.\n"
        "ابدأ الجولة التالية بهدوء: استمع للسؤال كاملًا، ثم اكتب الإجابة قبل التفكير في السرعة.");
}

// The summary prints the title, while the name column of the database gets the record name. The
// two differ in one word, so a swap fails a comparison.
const std::string LETTERS_TITLE = "تحدي الحروف";
const std::string LETTERS_RECORD = "تحدي الأحرف";
const std::string UNNAMED = "غير مسمى";

// Every test gets its own fixture object and with it a new database file. The order of the members
// matters: file is built from folder, and session opens file. Destruction runs backwards, so the
// session goes before the folder.
class RoundSummary : public ::testing::Test {
protected:
    test::TempDir folder;
    std::filesystem::path file = folder / "zerbavo.db";
    database::Session session = database::open_database(file);

    // error stays empty when the round was stored; text is filled in either way.
    struct Built {
        std::string text;
        std::optional<std::string> error;
    };

    // The summary of a letters round, then the round stored, as the round page does it.
    Built build(int level, int language, const std::vector<int>& history,
                const std::string& student, const std::optional<database::Acheivment>& previous) {
        // The counts are derived from the history and so cannot disagree with it: {1, 3, 1, 1}
        // gives 4 questions and 3 correct. The previous record is handed in by the test, not read
        // from the file, so rounds stored earlier in a test do not affect the decision.
        round::RoundResult result{
            .challenge_title = LETTERS_TITLE,
            .record_name = LETTERS_RECORD,
            .item_label = LETTERS,
            .level = level,
            .language = language,
            .student_name = student,
            .questions = static_cast<int>(history.size()),
            .correct = static_cast<int>(std::count(history.begin(), history.end(), 1)),
            .attempt_history = history,
            .record = {},
        };
        // The decision must be in place before the next two calls: describe prints its record
        // lines from it, and store_round writes the record history by it.
        result.record = round::decide_record(result.correct, previous);
        Built built{round_summary::describe(result), std::nullopt};
        built.error = round::store_round(session, result);
        return built;
    }

    // The stored type of a column of the newest round, as SQLite holds it.
    std::string stored_type(const char* column) {
        // A second connection sees what was committed to the file, not what the session still
        // holds open. typeof tells 0 from 0.0, which a numeric getter would not. The column name
        // is joined into the SQL because a name cannot be a bound parameter.
        SQLite::Database db(file);
        return db
            .execAndGet(std::string("SELECT typeof(") + column +
                        ") FROM acheivements ORDER BY id DESC LIMIT 1")
            .getString();
    }
};

// Level 3 lasts one minute, so 4 items are 4 per minute and the 3 clean ones 3 per minute. The
// history sums to 6, giving an average of 6 / 4 = 1.5 and 6 - 4 = 2 extra attempts. With no
// earlier record, 3 correct answers make a first one, and both previous-record lines read as none.
TEST_F(RoundSummary, WorkedExampleComesOutByteForByteAndIsStored) {
    const Built summary = build(3, 0, {1, 3, 1, 1}, UNNAMED, std::nullopt);
    // Line breaks and indentation inside the raw literal count as text. The summary ends with a
    // newline, unlike the feedback on its own.
    EXPECT_EQ(summary.text, R"text(ملخص الجولة:

نوع التحدي: تحدي الحروف.
المستوى: مستوى المحترفين
اللغة: العربية.
مدة التحدي: دقيقة واحدة.
عدد الحروف المجمعة: 4.
الإجابات الصحيحة من المحاولة الأولى: 3.
الدقة التقريبية: 75%.
الإجابات التي احتاجت أكثر من محاولة: 1.
متوسط المحاولات: 1.5.
إنجاز جميل: كسرت الرقم القياسي في هذه الجولة، وأصبح أداؤك هو العلامة الجديدة لهذا المستوى.
الرقم القياسي الجديد: 3.
صاحب الرقم القياسي الجديد: غير مسمى.
الرقم القياسي السابق: لا يوجد.
صاحب الرقم القياسي السابق: لا يوجد.

تحليل الأداء:
السرعة: أنهيت 4 من الحروف بمعدل 4 في الدقيقة. إيقاعك هادئ؛ هذا جيد للتثبيت، والخطوة التالية هي تقليل التردد بين السؤال والإجابة.
الدقة: 3 إجابة من المحاولة الأولى، أي حوالي 75%. المعدل النظيف هو 3 في الدقيقة.
الثبات: 1 من الإجابات احتاجت أكثر من محاولة (25%)، بإجمالي 2 محاولات إضافية ومتوسط 1.5 محاولة لكل إجابة.
التركيز القادم: واصل بنفس المستوى جولة أخرى، وحاول رفع السرعة خطوة صغيرة مع تقليل المحاولات الإضافية.
)text");
    EXPECT_FALSE(summary.error);

    const auto rows = session.select();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, LETTERS_RECORD);
    EXPECT_EQ(rows[0].student_name, UNNAMED);
    EXPECT_EQ(rows[0].questions, 4);
    EXPECT_EQ(rows[0].scores, 75);
    EXPECT_EQ(rows[0].avrage, 1.5);
    EXPECT_EQ(rows[0].correct, 3);
    EXPECT_EQ(rows[0].level, 3);
    EXPECT_EQ(rows[0].language, 0);
    EXPECT_EQ(rows[0].is_achievement, true);
    EXPECT_EQ(stored_type("avrage"), "real");
    // A new record also adds a history row. Its previous record stays null when there was none,
    // which keeps that apart from a record of 0.
    const auto history = session.select_history(database::RecordHistoryQuery{});
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].new_holder, UNNAMED);
    EXPECT_EQ(history[0].new_record, 3);
    EXPECT_EQ(history[0].previous_record, std::nullopt);
}

// No correct answer and no earlier record make no new record, so the two current-record lines
// appear. That gives 17 lines: 11 up to the average, 2 on the record, the empty one and 3 of
// feedback.
TEST_F(RoundSummary, RoundWithoutAnyAnswer) {
    const auto summary = build(1, 0, {}, UNNAMED, std::nullopt);
    const auto lines = lines_of(summary.text);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[6], "عدد الحروف المجمعة: 0.");
    EXPECT_EQ(lines[7], "الإجابات الصحيحة من المحاولة الأولى: 0.");
    EXPECT_EQ(lines[8], "الدقة التقريبية: 0%.");
    EXPECT_EQ(lines[9], "الإجابات التي احتاجت أكثر من محاولة: 0.");
    EXPECT_EQ(lines[10], "متوسط المحاولات: 0.");
    EXPECT_EQ(lines[11], "الرقم القياسي الحالي: لا يوجد.");
    EXPECT_EQ(lines[12], "صاحب الرقم القياسي الحالي: لا يوجد.");
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14], "تحليل الأداء:");
    EXPECT_TRUE(summary.text.ends_with("السرعة.\n"));

    // Stored with the integer 0 as its average, and never as an achievement.
    EXPECT_EQ(stored_type("avrage"), "integer");
    const auto rows = session.select();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].is_achievement, false);
    EXPECT_TRUE(session.select_history(database::RecordHistoryQuery{}).empty());
}

// A round that leaves the record standing prints two lines about it, one that breaks it prints
// five. The block starts at index 11, right after the average.
TEST_F(RoundSummary, RecordLinesFollowThePreviousRecord) {
    auto record = [](int correct, std::optional<std::string> holder) {
        database::Acheivment row;
        row.name = LETTERS_RECORD;
        row.correct = correct;
        row.student_name = std::move(holder);
        return row;
    };
    const std::string NOTE =
        "إنجاز جميل: كسرت الرقم القياسي في هذه الجولة، وأصبح أداؤك هو العلامة الجديدة لهذا "
        "المستوى.";
    struct Case {
        const char* name;
        std::vector<int> history;  // its 1s are the round's first-attempt answers
        std::optional<database::Acheivment> previous;
        std::vector<std::string> expected;  // the lines after the average line, up to the empty one
    };
    // A holder that is empty or null prints as undocumented, which differs from the "none" printed
    // when no record exists at all.
    const Case cases[] = {
        {"equal to the record is no record",
         {1, 1, 2},
         record(2, "سارة"),
         {"الرقم القياسي الحالي: 2.", "صاحب الرقم القياسي الحالي: سارة."}},
        {"below the record",
         {1, 2},
         record(2, "سارة"),
         {"الرقم القياسي الحالي: 2.", "صاحب الرقم القياسي الحالي: سارة."}},
        {"an empty holder is undocumented",
         {2},
         record(4, ""),
         {"الرقم القياسي الحالي: 4.", "صاحب الرقم القياسي الحالي: غير موثق."}},
        {"a null holder and a null count",
         {},
         [&] {
             // The helper takes a plain int, so the null count is made by clearing the field
             // afterwards. It must print as 0.
             auto row = record(0, std::nullopt);
             row.correct.reset();
             return row;
         }(),
         {"الرقم القياسي الحالي: 0.", "صاحب الرقم القياسي الحالي: غير موثق."}},
        {"broken, previous record named",
         {1, 1, 1},
         record(2, "سارة"),
         {NOTE, "الرقم القياسي الجديد: 3.", "صاحب الرقم القياسي الجديد: علي.",
          "الرقم القياسي السابق: 2.", "صاحب الرقم القياسي السابق: سارة."}},
        {"broken, previous holder empty",
         {1},
         record(0, ""),
         {NOTE, "الرقم القياسي الجديد: 1.", "صاحب الرقم القياسي الجديد: علي.",
          "الرقم القياسي السابق: 0.", "صاحب الرقم القياسي السابق: غير موثق."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case also stores its round in the shared session; the next one is unaffected
        // because its previous record comes from the table.
        const auto lines = lines_of(build(2, 1, c.history, "علي", c.previous).text);
        // Covers the slice below and the empty line read at 11 + expected.size().
        ASSERT_GT(lines.size(), 11 + c.expected.size());
        const std::vector<std::string> record_lines(lines.begin() + 11,
                                                    lines.begin() + 11 + c.expected.size());
        EXPECT_EQ(record_lines, c.expected);
        EXPECT_EQ(lines[11 + c.expected.size()], "");
        EXPECT_EQ(lines[3], "المستوى: المستوى المتوسط");
        EXPECT_EQ(lines[4], "اللغة: الإنجليزية.");
        EXPECT_EQ(lines[5], "مدة التحدي: دقيقتان.");
    }
}

// An unknown level prints its number and runs 180 seconds; an unknown language falls back to
// Arabic. With no earlier record, 24 correct answers are a new one and take five record lines, 11
// to 15. The empty line and the feedback heading follow, which puts the speed line at 18.
TEST_F(RoundSummary, LevelAndLanguageOutsideTheTables) {
    const auto lines = lines_of(build(9, 4, std::vector<int>(24, 1), "علي", std::nullopt).text);
    ASSERT_GT(lines.size(), 19u);
    EXPECT_EQ(lines[3], "المستوى: المستوى 9");
    EXPECT_EQ(lines[4], "اللغة: العربية.");
    EXPECT_EQ(lines[5], "مدة التحدي: 180 ثانية.");
    // 24 items over three minutes.
    EXPECT_EQ(lines[18], "السرعة: أنهيت 24 من الحروف بمعدل 8 في الدقيقة. " + CALM);
}

// The first build runs before the trigger exists and leaves one result row and one history row,
// the counts that the failed save must not change.
TEST_F(RoundSummary, AFailedSaveStillGivesTheTextAndLeavesTheSessionUsable) {
    const auto expected = build(3, 0, {1, 3, 1, 1}, UNNAMED, std::nullopt).text;
    {
        SQLite::Database db(file, SQLite::OPEN_READWRITE);
        // ABORT undoes the failing statement but leaves an open transaction open, so store_round
        // has to roll back by itself. The in_transaction check below depends on that.
        db.exec(
            "CREATE TRIGGER refuse BEFORE INSERT ON acheivements BEGIN SELECT RAISE(ABORT, 'disk "
            "full'); END");
    }
    const auto failed = build(3, 0, {1, 3, 1, 1}, UNNAMED, std::nullopt);
    EXPECT_EQ(failed.text, expected);
    ASSERT_TRUE(failed.error);
    EXPECT_FALSE(failed.error->empty());
    EXPECT_EQ(failed.error->find("disk full"), std::string::npos)
        << "SQLite's English text reached the user";
    EXPECT_FALSE(session.in_transaction());
    // These are the rows of the first build; the failed round left neither a result nor a history
    // entry.
    EXPECT_EQ(session.select().size(), 1u);
    EXPECT_EQ(session.select_history(database::RecordHistoryQuery{}).size(), 1u);

    {
        SQLite::Database db(file, SQLite::OPEN_READWRITE);
        db.exec("DROP TRIGGER refuse");
    }
    // The same session object stores again once the trigger is gone, without being reopened.
    EXPECT_FALSE(build(3, 0, {1, 1}, UNNAMED, std::nullopt).error);
    EXPECT_EQ(session.select().size(), 2u);
}

}  // namespace
}  // namespace zerbavo
