#include "core/progress.h"

#include "core/letter_practice.h"
#include "core/vocabulary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace zerbavo::progress {
namespace {

using database::Acheivment;

class Progress : public ::testing::Test {
protected:
    test::TempDir folder;
    database::Session session = database::open_database(folder / "zerbavo.db");

    void round(const char* student, std::int64_t language, std::int64_t level,
               std::int64_t questions, std::int64_t correct,
               std::string_view name = database::LETTERS_RECORD_NAME) {
        session.add(Acheivment{.name = std::string(name),
                               .student_name = student ? std::optional<std::string>(student)
                                                       : std::nullopt,
                               .questions = questions,
                               .scores = 0,
                               .avrage = 1,
                               .correct = correct,
                               .level = level,
                               .language = language,
                               .is_achievement = false});
    }

    // One sitting of Arabic answers: `letter` answered `right` times right and `wrong` times
    // wrong (each miss a first try, as in separate items).
    void sitting(std::initializer_list<std::tuple<const char*, int, int>> letters) {
        letter_practice::AnswerLog log(letter_practice::DRILL_SOURCE, 0);
        for (const auto& [letter, right, wrong] : letters) {
            for (int i = 0; i < wrong; ++i) {
                log.record(letter, "ـ", false);
                log.record(letter, letter, true);
            }
            for (int i = 0; i < right; ++i) log.record(letter, letter, true);
        }
        log.save(session);
    }
};

TEST_F(Progress, TheLastFiveRoundsAgainstTheFiveBeforeForEachStudentAndLanguage) {
    // أحمد: an eleventh round long ago (not looked at), five rounds of 20 items with 12 right
    // at the first try, a words round (not a letters round), then five of 30 with 27; all three
    // minutes long.
    round("أحمد", 0, 1, 50, 0);
    for (int i = 0; i < 5; ++i) round("أحمد", 0, 1, 20, 12);
    round("أحمد", 0, 1, 40, 40, database::WORDS_CHALLENGE);
    for (int i = 0; i < 5; ++i) round("أحمد", 0, 1, 30, 27);
    // Older rounds without a name, and unnamed ones of today, read as one student.
    round(nullptr, 1, 3, 10, 5);
    round("غير مسمى", 1, 2, 41, 40);
    // سارة played last: one English round of two minutes and two of one. 58 of 81 is 71.6%,
    // shown truncated; 81 items in 4 minutes is 20.25, which rounds to the even 20.2.
    round("سارة", 1, 2, 30, 20);
    round("سارة", 1, 3, 25, 25);
    round("سارة", 1, 3, 26, 13);

    const std::string text = progress_report(session);
    const std::string expected =
        "التقدم عبر الوقت: جولات تحدي الحروف لكل طالب، آخر 5 جولات مقابل الخمس التي قبلها. "
        "الدقة نسبة الإجابات الصحيحة من المحاولة الأولى، والسرعة عدد الحروف المجمعة في "
        "الدقيقة.\n"
        "\nالطالب: سارة\n"
        "الإنجليزية: دقتك في آخر 3 جولات 71%، ولا توجد جولات قبلها للمقارنة. وسرعتك فيها "
        "20.2 في الدقيقة.\n"
        "\nالطالب: غير مسمى\n"
        "الإنجليزية: دقتك في آخر جولتين 88%، ولا توجد جولات قبلها للمقارنة. وسرعتك فيها 17 "
        "في الدقيقة.\n"
        "\nالطالب: أحمد\n"
        "العربية: دقتك في آخر 5 جولات 90%، وكانت 60% في الخمس التي قبلها. وسرعتك فيها 10 في "
        "الدقيقة، وكانت 6.7 في الخمس التي قبلها.\n"
        "\nالحروف في آخر 5 جلسات، من الجولات والدليل والتدريب، مقابل الخمس التي قبلها، لكل حرف "
        "له 3 إجابات أولى على الأقل في كل منهما:\n"
        "\nالعربية:\nلا تكفي الإجابات بعد للمقارنة.\n"
        "\nالإنجليزية:\nلا تكفي الإجابات بعد للمقارنة.\n";
    EXPECT_EQ(text, expected);
}

TEST(ProgressSentence, AShorterPastIsNamedByItsCount) {
    struct Case {
        int rounds;
        const char* sentence;
    };
    const Case cases[] = {
        {1, "دقتك في آخر جولة 50%، ولا توجد جولات قبلها للمقارنة. وسرعتك فيها 3.3 في الدقيقة."},
        {6, "دقتك في آخر 5 جولات 50%، وكانت 50% في الجولة التي قبلها. وسرعتك فيها 3.3 في "
            "الدقيقة، وكانت 3.3 في الجولة التي قبلها."},
        {7, "دقتك في آخر 5 جولات 50%، وكانت 50% في الجولتين اللتين قبلها. وسرعتك فيها 3.3 في "
            "الدقيقة، وكانت 3.3 في الجولتين اللتين قبلها."},
        {8, "دقتك في آخر 5 جولات 50%، وكانت 50% في الثلاث التي قبلها. وسرعتك فيها 3.3 في "
            "الدقيقة، وكانت 3.3 في الثلاث التي قبلها."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rounds);
        std::vector<Acheivment> rows;
        for (int i = 0; i < c.rounds; ++i)
            rows.push_back({.name = std::string(database::LETTERS_CHALLENGE),
                            .student_name = "ليلى",
                            .questions = 10,
                            .correct = 5,
                            .level = 1});
        const auto students = letters_progress(rows);
        ASSERT_EQ(students.size(), 1u);
        ASSERT_EQ(students[0].languages.size(), 1u);
        EXPECT_EQ(progress_sentence(students[0].languages[0]), c.sentence);
    }
}

TEST_F(Progress, TheLettersThatImprovedAndFellBackMost) {
    // Five older sittings, then five newer ones. ث from 1 of 5 right to 5 of 5, ذ from 2 of 5
    // to 4 of 5, ب from 5 of 5 to 2 of 5; ض answered only twice lately is not compared, nor is
    // ه, right throughout.
    for (int i = 0; i < 5; ++i)
        sitting({{"ث", i == 0, i != 0}, {"ذ", i < 2, i >= 2}, {"ب", 1, 0}, {"ه", 1, 0}});
    for (int i = 0; i < 5; ++i)
        sitting({{"ث", 1, 0}, {"ذ", i < 4, i >= 4}, {"ب", i < 2, i >= 2}, {"ه", 1, 0},
                 {"ض", 0, i < 2}});
    const auto changes = letter_changes(session.select_letter_answers(), 0);
    ASSERT_EQ(changes.improved.size(), 2u);
    EXPECT_EQ(changes.improved[0].letter, "ث");
    EXPECT_EQ(changes.improved[0].before, 20);
    EXPECT_EQ(changes.improved[0].now, 100);
    EXPECT_EQ(changes.improved[1].letter, "ذ");
    ASSERT_EQ(changes.fell_back.size(), 1u);
    EXPECT_EQ(changes.fell_back[0].letter, "ب");
    EXPECT_EQ(changes.fell_back[0].now, 40);

    const std::string text = progress_report(session);
    EXPECT_NE(text.find("\nالعربية:\nتحسنت أكثر: ث من 20% إلى 100%، ذ من 40% إلى 80%.\n"
                        "تراجعت أكثر: ب من 100% إلى 40%.\n"),
              std::string::npos)
        << text;
    // An English sitting in between does not push an Arabic one out of the newest five.
    letter_practice::AnswerLog english(letter_practice::DRILL_SOURCE, 1);
    english.record("a", "a", true);
    english.save(session);
    EXPECT_EQ(letter_changes(session.select_letter_answers(), 0).improved.size(), 2u);
}

}  // namespace
}  // namespace zerbavo::progress
