/*
 * Follows a typed answer from AnswerLog through the database into the model that ranks letters,
 * and on to the drill's next letter and the Arabic reports. The store tests record answers, save
 * them as one round and read them back newest first. The model tests skip the database: history()
 * builds the same newest-first list, standings() ranks it worst letter first, and letter_weight()
 * and next_letter() favour the weak letters. The order of the list matters, since a retry is
 * recognised by the answers before it when no try is stored.
 */
#include "core/letter_practice.h"

#include "support/temp_dir.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace zerbavo::letter_practice {
namespace {

using database::LetterAnswer;

// A fixed clock for the session and the logs, so a stored time can be compared exactly.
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
    // Rounds were numbered from 1 in the order given, so reversing puts the newest answer of the
    // newest round first: {{A, B}, {C}} comes out as C (2), B (1), A (1). The attempt is left
    // unset, so the model has to work out retries by itself.
    std::reverse(all.begin(), all.end());
    return all;
}

class LetterAnswers : public ::testing::Test {
protected:
    // The members are built in this order, as the session needs the file's path and the path needs
    // the folder; they are destroyed in reverse, so the session goes before its folder.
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
    // Saving a log without answers must use up no round number, or next_answer_round() below would
    // give 4.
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

TEST_F(LetterAnswers, EachAnswerCarriesItsTryAtTheItemThroughTheStore) {
    // The try counts up while the same letter follows a wrong answer. It starts again at 1 after a
    // right answer or when another letter is asked: ب wrong, ب right, ب right gives 1, 2, 1.
    struct Case {
        const char* what;
        std::vector<std::tuple<std::string, std::string, bool>> answers;
        std::vector<std::int64_t> attempts;
    } cases[] = {
        {"right at once, twice", {{"ب", "ب", true}, {"ت", "ت", true}}, {1, 1}},
        {"retries until right", {{"ب", "ت", false}, {"ب", "ث", false}, {"ب", "ب", true}}, {1, 2, 3}},
        {"the same letter asked again starts afresh",
         {{"ب", "ت", false}, {"ب", "ب", true}, {"ب", "ب", true}},
         {1, 2, 1}},
        {"a new item after a wrong one (the item changed without a right answer)",
         {{"ب", "ت", false}, {"ج", "ج", true}},
         {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        session.delete_all(database::Table::letter_answers);
        AnswerLog log(ROUND_SOURCE, 0, [] { return NOW; });
        for (const auto& [asked, typed, right] : c.answers) log.record(asked, typed, right);
        std::vector<std::int64_t> logged;
        for (const auto& a : log.answers()) logged.push_back(a.attempt.value_or(0));
        EXPECT_EQ(logged, c.attempts);
        log.save(session);
        auto stored = session.select_letter_answers();
        std::reverse(stored.begin(), stored.end());
        std::vector<std::int64_t> read;
        for (const auto& a : stored) read.push_back(a.attempt.value_or(0));
        EXPECT_EQ(read, c.attempts);
    }
}

TEST_F(LetterAnswers, AnswersStoredBeforeAttemptsWereKeptReadAsUnknown) {
    test::TempDir other;
    const auto old_file = other / "zerbavo.db";
    { database::Session s = database::open_database(old_file); }
    {
        SQLite::Database db(old_file, SQLite::OPEN_READWRITE);
        db.exec(
            "DROP TABLE letter_answers;"
            "CREATE TABLE letter_answers (id INTEGER NOT NULL, round_number INTEGER NOT NULL, "
            "source VARCHAR NOT NULL, language INTEGER NOT NULL, asked VARCHAR NOT NULL, "
            "typed VARCHAR NOT NULL, correct BOOLEAN NOT NULL, answered_at DATETIME, "
            "PRIMARY KEY (id));"
            "INSERT INTO letter_answers (round_number, source, language, asked, typed, correct) "
            "VALUES (1, 'round', 0, 'ب', 'ت', 0);");
    }
    // Opening the file again has to add the missing column, since the save below stores an
    // attempt. The row already there gets no made-up value: it reads back as nullopt, not 0 or 1.
    database::Session s = database::open_database(old_file);
    AnswerLog log(DRILL_SOURCE, 0);
    log.record("ب", "ب", true);
    log.save(s);
    const auto all = s.select_letter_answers();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].attempt, 1);
    EXPECT_EQ(all[1].attempt, std::nullopt);
    EXPECT_EQ(all[1].typed, "ت");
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
    // Taken after the drop, so this is the older file: its other tables as they stand, without
    // letter_answers.
    auto before = schema(old_file);
    { database::Session s = database::open_database(old_file); }
    auto after = schema(old_file);
    ASSERT_TRUE(after.contains("letter_answers"));
    after.erase("letter_answers");
    for (const char* index : {"letter_answers_round", "letter_answers_language"}) {
        after.erase(index);  // went with its table
        before.erase(index);
    }
    EXPECT_EQ(after, before);
}

TEST_F(LetterAnswers, AFailedSaveKeepsTheAnswersForAnotherTry) {
    // A second connection puts a trigger in the file that aborts an insert into the table, so the
    // session's save fails inside the database itself.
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
    // One row, not two: the failed save left nothing behind, and the retry stored the kept answer
    // once.
    EXPECT_EQ(session.select_letter_answers().size(), 1u);
}

using Answers = std::vector<std::tuple<std::string, std::string, std::int64_t>>;

// `n` answers to `asked` in Arabic, the first `wrong` of them `typed` instead.
Answers repeated(const std::string& asked, int n, int wrong = 0, const std::string& typed = "") {
    Answers answers;
    // The wrong answers come first: repeated("ة", 6, 6, "ه") is six misses, repeated("س", 2) two
    // right answers. Within one round, misses in a row are one missed item with retries, while
    // right answers in a row are separate items.
    for (int i = 0; i < n; ++i) answers.emplace_back(asked, i < wrong ? typed : asked, 0);
    return answers;
}

Answers joined(std::initializer_list<Answers> parts) {
    Answers all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(LetterModel, OneMissDoesNotOutrankNineteenOfTwenty) {
    // Each letter asked in a round of its own, so a miss is never followed by a retry.
    std::vector<Answers> rounds;
    for (int i = 0; i < 19; ++i) rounds.push_back({{"م", "ن", 0}});
    rounds.push_back({{"م", "م", 0}});
    rounds.push_back({{"ض", "ص", 0}});
    const auto letters = standings(history(rounds), 0);
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(letters[0].letter, "م");
    EXPECT_EQ(letters[0].answers, 20);
    EXPECT_EQ(letters[0].right, 1);
    EXPECT_FALSE(letters[0].few_answers());
    EXPECT_EQ(letters[1].letter, "ض");
    // ض has the lowest accuracy there is and still comes second: the score that orders the list
    // also takes in the number of answers, and a single miss proves less than 19.
    EXPECT_EQ(letters[1].accuracy, 0.0);
    EXPECT_TRUE(letters[1].few_answers());
    EXPECT_LT(letters[0].score, letters[1].score);
    // The drill follows the same order.
    EXPECT_GT(letter_weight(letters[0]), letter_weight(letters[1]));
}

TEST(LetterModel, CountsAnItemsFirstAnswerOnlyAndKeysOfTheOtherLanguageApart) {
    struct Case {
        const char* name;
        Answers sitting;
        // `answers` counts items by their first judged answer and `right` those answered right
        // then; later tries at the same item are `retries`, and keys of the other language are
        // `slips`. A slip does not use up the first try: x, q, then ب for ب gives one answer,
        // right, with two slips.
        int answers, right, retries, slips;
        std::vector<std::pair<std::string, int>> typed_instead;
    };
    const std::vector<Case> cases{
        {"one confusion typed three times, then right",
         {{"ة", "ه", 0}, {"ة", "ه", 0}, {"ة", "ه", 0}, {"ة", "ة", 0}}, 1, 0, 3, 0, {{"ه", 1}}},
        {"a second confusion on the same item is a retry too",
         {{"ة", "ه", 0}, {"ة", "ت", 0}, {"ة", "ة", 0}}, 1, 0, 2, 0, {{"ه", 1}}},
        {"asked again after a right answer: a new item",
         {{"ة", "ة", 0}, {"ة", "ه", 0}, {"ة", "ة", 0}}, 2, 1, 1, 0, {{"ه", 1}}},
        {"Latin keys for an Arabic letter, then right: a right first answer",
         {{"ب", "x", 0}, {"ب", "q", 0}, {"ب", "ب", 0}}, 1, 1, 0, 2, {}},
        {"a slip between a miss and its retry keeps the retry a retry",
         {{"ب", "ت", 0}, {"ب", "x", 0}, {"ب", "ب", 0}}, 1, 0, 1, 1, {{"ت", 1}}},
        {"an Arabic key for an English letter", {{"q", "ض", 1}, {"q", "q", 1}}, 1, 1, 0, 1, {}},
        {"a digit is no slip but a confusion", {{"ب", "1", 0}, {"ب", "ب", 0}}, 1, 0, 1, 0,
         {{"1", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& sitting = c.sitting;
        const auto letters = standings(history({sitting}), std::get<2>(sitting.front()));
        ASSERT_EQ(letters.size(), 1u);
        EXPECT_EQ(letters[0].answers, c.answers);
        EXPECT_EQ(letters[0].right, c.right);
        EXPECT_EQ(letters[0].retries, c.retries);
        EXPECT_EQ(letters[0].layout_slips, c.slips);
        EXPECT_EQ(letters[0].typed_instead, c.typed_instead);
    }
    // The same letter asked in two sittings: the second sitting's first answer is a new item,
    // even right after a miss in the first.
    const auto two = standings(history({{{"ة", "ه", 0}}, {{"ة", "ة", 0}}}), 0);
    EXPECT_EQ(two[0].answers, 2);
    EXPECT_EQ(two[0].retries, 0);
    // Where the try is stored, it decides: a first try after a miss of the same letter is a
    // new item, and a slip that counted as the first try leaves the next one judged.
    auto tried = history({{{"ة", "ه", 0}, {"ة", "ة", 0}, {"ب", "x", 0}, {"ب", "ب", 0}}});
    // The list runs ب typed ب, ب typed x, ة typed ة, ة typed ه. By order alone the second ة answer
    // would be a retry; its stored try of 1 makes it a new item, so ة has two answers and no
    // retries. The right ب is try 2, yet it is the one judged, as try 1 was a slip.
    const std::int64_t attempts[] = {2, 1, 1, 1};  // newest first
    for (std::size_t i = 0; i < tried.size(); ++i) tried[i].attempt = attempts[i];
    const auto by_try = standings(tried, 0);
    ASSERT_EQ(by_try.size(), 2u);
    EXPECT_EQ(by_try[0].letter, "ة");
    EXPECT_EQ(by_try[0].answers, 2);
    EXPECT_EQ(by_try[0].retries, 0);
    EXPECT_EQ(by_try[1].answers, 1);
    EXPECT_EQ(by_try[1].right, 1);
    EXPECT_EQ(by_try[1].layout_slips, 1);
    // A sitting of slips only gives the letter no first answer: it is not ranked.
    EXPECT_TRUE(standings(history({{{"ب", "x", 0}}}), 0).empty());
}

TEST(LetterModel, NewerRoundsWeighMore) {
    // Wrong long ago and right lately reads better than right long ago and wrong lately.
    const auto improving = standings(history({{{"ث", "س", 0}}, {{"ث", "ث", 0}}}), 0);
    const auto worsening = standings(history({{{"ث", "ث", 0}}, {{"ث", "س", 0}}}), 0);
    ASSERT_EQ(improving.size(), 1u);
    // With equal weights one miss and one right answer would give exactly 0.5, so the side of 0.5
    // shows which round counts for more.
    EXPECT_GT(improving[0].accuracy, 0.5);
    EXPECT_LT(worsening[0].accuracy, 0.5);
    EXPECT_LT(worsening[0].score, improving[0].score);
    // The plain counts do not decay.
    EXPECT_EQ(improving[0].right, 1);
    EXPECT_EQ(worsening[0].right, 1);
}

TEST(LetterModel, TiesGoToMoreAnswersThenTextOrder) {
    // ح and ج missed once each, in rounds of their own; ا, ب and س always right.
    const auto letters = standings(
        history({{{"ح", "خ", 0}},
                 {{"ج", "ح", 0}},
                 joined({repeated("س", 2), repeated("ب", 2), repeated("ا", 3)})}),
        0);
    // In the input س comes before ب and ب before ا, so the result cannot be the input order: ا
    // leads with three answers against two, then ب precedes س as text.
    std::string order;
    for (const auto& s : letters) order += s.letter;
    EXPECT_EQ(order, "جحابس");
}

TEST(HardLettersReport, SaysWhatItsFiguresAreAndListsEachLanguageWorstFirst) {
    const std::string heading =
        "الحروف الصعبة في آخر 20 جولة، أصعبها أولًا.\n"
        "لكل حرف: عدد المرات التي كُتب فيها صحيحًا من المحاولة الأولى من عدد المرات التي سُئل "
        "فيها، ثم الدقة الموزونة، وفيها الجولات الأحدث أكثر وزنًا. المحاولات التي تلي الخطأ لا "
        "تُحسب، والمفاتيح من اللغة الأخرى أخطاء تبديل تُعد وحدها.\n"
        "الترتيب يراعي عدد الإجابات، فحرف أُخطئ فيه مرة واحدة لا يتقدم على حرف أُخطئ فيه مرات "
        "كثيرة. الحرف الذي له أقل من 5 إجابات معلَّم بعبارة: إجابات قليلة.\n";
    // Without an answer the heading and both language sections are still there, each section with
    // a line that there are no answers yet.
    EXPECT_EQ(hard_letters_report({}), heading +
                                           "\nالعربية:\nلا توجد إجابات بعد.\n"
                                           "\nالإنجليزية:\nلا توجد إجابات بعد.\n");

    // Two rounds: the older one with ة missed and tried seven times more before it was right,
    // and ب right six times; the newer one with ة right five times, ب missed once (then right)
    // and a Latin key typed for ي. ة's miss shows once; ب (6 of 7) ranks above ة (5 of 6),
    // whose miss lies in the older round.
    const auto answers = history(
        {joined({repeated("ة", 6, 6, "ه"), {{"ة", "ت", 0}, {"ة", "ة", 0}}, repeated("ب", 6)}),
         joined({repeated("ة", 5), repeated("ب", 1, 1, "ت"), {{"ب", "ب", 0}},
                 {{"ي", "d", 0}, {"ي", "ي", 0}}, {{"a", "a", 1}}})});
    // Counted plainly, 6 of 7 is about 86% and 5 of 6 about 83%. The weighted figures turn that
    // round, 83% and 85%, because the miss of ب is in the newer round and that of ة in the older
    // one. The d typed for ي is a slip, so it shows on its own and the letter still has one right
    // answer out of one.
    EXPECT_EQ(hard_letters_report(answers),
              heading +
                  "\nالعربية:\n"
                  "الحرف ب: صحيح 6 من 7 إجابات، والدقة الموزونة 83%. كُتب بدلًا منه: ت مرة "
                  "واحدة.\n"
                  "الحرف ة: صحيح 5 من 6 إجابات، والدقة الموزونة 85%. كُتب بدلًا منه: ه مرة "
                  "واحدة.\n"
                  "الحرف ي (إجابات قليلة): صحيح 1 من إجابة واحدة، والدقة الموزونة 100%. "
                  "مفتاح من اللغة الأخرى: مرة واحدة.\n"
                  "\nالإنجليزية:\n"
                  "الحرف a (إجابات قليلة): صحيح 1 من إجابة واحدة، والدقة الموزونة 100%.\n");
}

TEST(NextLetter, AsksTheModelsWeakestLettersMostOften) {
    const std::vector<std::string> pool{"م", "ض", "ب", "ت"};
    // م missed 19 times of 20, ض missed once, ب right ten times, ت never asked.
    std::vector<Answers> rounds;
    for (int i = 0; i < 19; ++i) rounds.push_back({{"م", "ن", 0}});
    rounds.push_back(joined({repeated("م", 1), repeated("ض", 1, 1, "ص"), repeated("ب", 10)}));
    const auto answers = history(rounds);
    std::mt19937 generator(12345);
    std::string asked;
    std::map<std::string, int> counts;
    std::string previous;
    for (int draw = 0; draw < 400; ++draw) {
        // The letter just asked is passed back in so that it is not drawn twice running, which
        // holds a letter to 200 of the 400 draws at most.
        previous = next_letter(pool, answers, previous, generator);
        if (draw < 24) asked += previous + (draw < 23 ? " " : "");
        ++counts[previous];
    }
    // For this seed: م every other draw (never twice in a row caps it there), ض most often in
    // between, ت now and then, ب not once in these 24.
    EXPECT_EQ(asked, "م ت ض م ض م ض م ض م ض ت م ض م ض م ض م ت م ض م ض");
    EXPECT_GT(counts["م"], counts["ض"]);
    EXPECT_GT(counts["ض"], counts["ت"]);
    // ت has no answers at all and still comes up more than ب, which was right ten times: an
    // unknown letter is asked before a well-known one.
    EXPECT_GT(counts["ت"], counts["ب"]);
}

TEST(NextLetter, AWeightFallsWithEachRightAnswer) {
    const auto missed = history({{{"ذ", "ز", 0}}});
    // The right answers are in rounds of their own, since in the round of the miss the first of
    // them would be a retry and not a new item.
    const auto missed_then_right = history({{{"ذ", "ز", 0}}, {{"ذ", "ذ", 0}}});
    const auto missed_then_right_twice = history({{{"ذ", "ز", 0}}, {{"ذ", "ذ", 0}}, {{"ذ", "ذ", 0}}});
    EXPECT_GT(letter_weight("ذ", missed), letter_weight("ذ", {}));
    EXPECT_GT(letter_weight("ذ", missed), letter_weight("ذ", missed_then_right));
    EXPECT_GT(letter_weight("ذ", missed_then_right), letter_weight("ذ", missed_then_right_twice));
    EXPECT_GT(letter_weight("ذ", missed_then_right_twice), 0.0);
}

TEST(NextLetter, APoolOfOneLetterOrNoneAtAll) {
    std::mt19937 generator(1);
    // The pool has two entries but one distinct letter, the one just asked. There is no other to
    // turn to, so it is asked again; an empty pool gives an empty string.
    const std::vector<std::string> one{"ق", "ق"};
    EXPECT_EQ(next_letter(one, {}, "ق", generator), "ق");
    EXPECT_EQ(next_letter({}, {}, "", generator), "");
}

TEST(DrillSummary, SaysHowManyAnswersAndHowManyRight) {
    // The wording follows the number: none has its own sentence, 2 uses the Arabic dual form
    // without a digit, and 12 is written as a figure with a singular noun.
    EXPECT_EQ(drill_summary(0, 0), "انتهى التدريب. لم تكتب أي إجابة.");
    EXPECT_EQ(drill_summary(12, 9), "انتهى التدريب. كتبت 12 إجابة، الصحيح منها 9.");
    EXPECT_EQ(drill_summary(2, 1), "انتهى التدريب. كتبت إجابتين، الصحيح منها 1.");
}

}  // namespace
}  // namespace zerbavo::letter_practice
