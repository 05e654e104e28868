#include "core/letter_practice.h"

#include "support/temp_dir.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zerbavo::letter_practice {
namespace {

using database::LetterAnswer;

const auto NOW = std::chrono::system_clock::from_time_t(1'800'000'000);

// Answers as the store gives them back: newest round first. `rounds` lists each round's answers
// oldest first, the oldest round first, as a learner gave them.
std::vector<LetterAnswer> history(
    const std::vector<std::vector<std::tuple<std::string, std::string, std::int64_t>>>& rounds) {
    std::vector<LetterAnswer> all;
    std::int64_t round = 0;
    for (const auto& answers : rounds) {
        ++round;
        for (const auto& [asked, typed, language] : answers)
            all.push_back({.round_number = round,
                           .source = std::string(ROUND_SOURCE),
                           .language = language,
                           .asked = asked,
                           .typed = typed,
                           .correct = asked == typed});
    }
    std::reverse(all.begin(), all.end());
    return all;
}

class LetterAnswers : public ::testing::Test {
protected:
    test::TempDir folder;
    std::filesystem::path file = folder / "zerbavo.db";
    database::Session session = database::open_database(file, [] { return NOW; });
};

TEST_F(LetterAnswers, ASittingIsStoredAsOneRoundAndReadBackNewestFirst) {
    AnswerLog first(ROUND_SOURCE, 0, [] { return NOW; });
    first.record("ة", "ه", false);
    first.record("ة", "ة", true);
    first.save(session);
    EXPECT_TRUE(first.answers().empty());
    AnswerLog second(GUIDE_SOURCE, 0, [] { return NOW; });
    second.record("ب", "ب", true);
    second.save(session);
    AnswerLog empty(DRILL_SOURCE, 1);
    empty.save(session);

    const auto all = session.select_letter_answers();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].round_number, 2);
    EXPECT_EQ(all[0].source, "guide");
    EXPECT_EQ(all[1].round_number, 1);
    EXPECT_EQ(all[1].typed, "ة");
    EXPECT_EQ(all[2].asked, "ة");
    EXPECT_EQ(all[2].typed, "ه");
    EXPECT_FALSE(all[2].correct);
    EXPECT_EQ(all[2].answered_at, database::local_timestamp(NOW));
    EXPECT_EQ(session.select_letter_answers(1).size(), 1u);
    EXPECT_EQ(session.next_answer_round(), 3);
}

TEST_F(LetterAnswers, AnOlderFileGainsTheTableAndKeepsItsOwnTablesAsTheyWere) {
    test::TempDir other;
    const auto old_file = other / "zerbavo.db";
    const auto schema = [](const std::filesystem::path& f) {
        SQLite::Database db(f, SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "SELECT name, sql FROM sqlite_master ORDER BY name");
        std::map<std::string, std::string> tables;
        while (q.executeStep()) tables[q.getColumn(0).getString()] = q.getColumn(1).getString();
        return tables;
    };
    { database::Session s = database::open_database(old_file); }
    {
        SQLite::Database db(old_file, SQLite::OPEN_READWRITE);
        db.exec("DROP TABLE letter_answers");
    }
    auto before = schema(old_file);
    { database::Session s = database::open_database(old_file); }
    auto after = schema(old_file);
    ASSERT_TRUE(after.contains("letter_answers"));
    after.erase("letter_answers");
    after.erase("letter_answers_round");  // went with its table
    before.erase("letter_answers_round");
    EXPECT_EQ(after, before);
}

TEST_F(LetterAnswers, AFailedSaveKeepsTheAnswersForAnotherTry) {
    SQLite::Database other(file, SQLite::OPEN_READWRITE);
    other.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON letter_answers "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    AnswerLog log(DRILL_SOURCE, 0);
    log.record("ض", "ص", false);
    EXPECT_THROW(log.save(session), database::StoreError);
    EXPECT_EQ(log.answers().size(), 1u);
    other.exec("DROP TRIGGER refuse");
    log.save(session);
    EXPECT_EQ(session.select_letter_answers().size(), 1u);
}

TEST(HardLettersReport, ListsEachLanguageWorstFirstWithWhatWasTypedInstead) {
    EXPECT_EQ(hard_letters_report({}),
              "الحروف الصعبة: دقة كل حرف في آخر 20 جولة، والجولات الأحدث أكثر وزنًا.\n"
              "\nالعربية:\nلا توجد إجابات بعد.\n"
              "\nالإنجليزية:\nلا توجد إجابات بعد.\n");

    std::vector<std::tuple<std::string, std::string, std::int64_t>> round;
    for (int i = 0; i < 6; ++i) round.emplace_back("ة", "ه", 0);
    round.emplace_back("ة", "ت", 0);
    round.emplace_back("ب", "ب", 0);
    round.emplace_back("ب", "ب", 0);
    round.emplace_back("ي", "ى", 0);
    round.emplace_back("ي", "ي", 0);
    round.emplace_back("a", "a", 1);
    const auto answers = history({round});
    EXPECT_EQ(hard_letters_report(answers),
              "الحروف الصعبة: دقة كل حرف في آخر 20 جولة، والجولات الأحدث أكثر وزنًا.\n"
              "\nالعربية:\n"
              "الحرف ة: الدقة 0% من 7 إجابات. كُتب بدلًا منه: ه 6 مرات، ت مرة واحدة.\n"
              "الحرف ي: الدقة 50% من إجابتين. كُتب بدلًا منه: ى مرة واحدة.\n"
              "الحرف ب: الدقة 100% من إجابتين.\n"
              "\nالإنجليزية:\n"
              "الحرف a: الدقة 100% من إجابة واحدة.\n");
}

TEST(HardLettersReport, NewerRoundsWeighMore) {
    // Wrong long ago and right lately reads better than right long ago and wrong lately.
    const auto improving = standings(history({{{"ث", "س", 0}}, {{"ث", "ث", 0}}}), 0);
    const auto worsening = standings(history({{{"ث", "ث", 0}}, {{"ث", "س", 0}}}), 0);
    ASSERT_EQ(improving.size(), 1u);
    EXPECT_GT(improving[0].accuracy, 0.5);
    EXPECT_LT(worsening[0].accuracy, 0.5);
}

TEST(NextLetter, AsksTheLettersMissedMoreOftenThanTheOnesAnsweredRight) {
    const std::vector<std::string> pool{"ة", "ه", "ب", "ت"};
    // ة missed three times lately, ب right five times in a row, ه and ت never tried.
    const auto answers = history({{{"ب", "ب", 0}, {"ب", "ب", 0}, {"ة", "ه", 0}},
                                  {{"ب", "ب", 0}, {"ة", "ه", 0}, {"ب", "ب", 0}},
                                  {{"ة", "ه", 0}, {"ب", "ب", 0}}});
    // For this seed: ة about every other draw (never twice in a row caps it there), the letters
    // never tried in between, and ب only now and then: first at draw 60.
    std::mt19937 generator(12345);
    std::string asked;
    std::string previous;
    int first_right_letter = 0;
    for (int draw = 1; first_right_letter == 0 && draw <= 1000; ++draw) {
        previous = next_letter(pool, answers, previous, generator);
        if (draw <= 24) asked += previous + (draw < 24 ? " " : "");
        if (previous == "ب") first_right_letter = draw;
    }
    EXPECT_EQ(asked, "ت ة ت ة ه ت ة ه ة ت ة ت ة ت ة ه ت ة ه ة ه ت ة ه");
    EXPECT_EQ(first_right_letter, 60);
}

TEST(NextLetter, AWeightFadesWithEachRightAnswerSinceTheLastError) {
    const auto missed = history({{{"ذ", "ز", 0}}});
    const auto missed_then_right = history({{{"ذ", "ز", 0}, {"ذ", "ذ", 0}}});
    const auto missed_then_right_twice = history({{{"ذ", "ز", 0}, {"ذ", "ذ", 0}, {"ذ", "ذ", 0}}});
    EXPECT_EQ(letter_weight("ذ", {}), 1.0);
    EXPECT_GT(letter_weight("ذ", missed), letter_weight("ذ", missed_then_right));
    EXPECT_GT(letter_weight("ذ", missed_then_right), letter_weight("ذ", missed_then_right_twice));
    EXPECT_GT(letter_weight("ذ", missed_then_right_twice), 0.0);
}

TEST(NextLetter, APoolOfOneLetterOrNoneAtAll) {
    std::mt19937 generator(1);
    const std::vector<std::string> one{"ق", "ق"};
    EXPECT_EQ(next_letter(one, {}, "ق", generator), "ق");
    EXPECT_EQ(next_letter({}, {}, "", generator), "");
}

TEST(DrillSummary, SaysHowManyAnswersAndHowManyRight) {
    EXPECT_EQ(drill_summary(0, 0), "انتهى التدريب. لم تكتب أي إجابة.");
    EXPECT_EQ(drill_summary(12, 9), "انتهى التدريب. كتبت 12 إجابة، الصحيح منها 9.");
    EXPECT_EQ(drill_summary(2, 1), "انتهى التدريب. كتبت إجابتين، الصحيح منها 1.");
}

}  // namespace
}  // namespace zerbavo::letter_practice
