/*
 * Follows a round from its start to its stored result: judging typed answers, running down the
 * clock, deciding on the record and writing to the database. The tests of matches, typed_form and
 * the free decide_record need no files. The RoundTest fixture lays out a small resource folder and
 * a results file, then drives round::Round in its working order: start, judge and tick while it
 * runs, decide_record once it is over, then result and store_round. Generator seeds are fixed, and
 * the tests ask the round which letter was drawn, since that also depends on the folder's order.
 */
#include "core/round.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "core/database/records.h"
#include "core/paths.h"
#include "support/temp_dir.h"

namespace zerbavo {
namespace {
namespace fs = std::filesystem;
using round::Comparison;
using round::Phase;
using round::RecordStatus;
using round::Verdict;
using ::testing::ElementsAre;

// The two strings are not interchangeable. With ignoring_marks the expected text loses its short
// vowels, while the typed text is compared as it stands.
struct JudgeCase {
    const char* what;
    std::string expected;
    std::string typed;
    Comparison how;
    bool right;
};

// The vowelled word is three letters with a fatha on each; reduced to its letters it equals the
// bare spelling, so typing even one fatha is wrong. Shadda, sukun and tanween are not short vowels
// and must be typed. Blanks are not trimmed and case is not folded.
TEST(RoundJudging, ComparesAsTheRoundsDo) {
    const std::string kataba = "\u0643\u064E\u062A\u064E\u0628\u064E";  // with three fathas
    const JudgeCase cases[] = {
        {"same letter", "\u0628", "\u0628", Comparison::exact, true},
        {"other letter", "\u0628", "\u062A", Comparison::exact, false},
        {"case counts", "a", "A", Comparison::exact, false},
        {"letters keep their marks", "\u0628\u064E", "\u0628", Comparison::exact, false},
        {"nothing typed", "\u0628", "", Comparison::exact, false},
        {"short vowels are not typed", kataba, "\u0643\u062A\u0628", Comparison::ignoring_marks,
         true},
        {"damma and kasra too", "\u0628\u064F\u0631\u0650", "\u0628\u0631",
         Comparison::ignoring_marks, true},
        {"a typed vowel is wrong", kataba, "\u0643\u064E\u062A\u0628", Comparison::ignoring_marks,
         false},
        {"shadda must be typed", "\u0645\u0651\u064E", "\u0645", Comparison::ignoring_marks, false},
        {"shadda typed", "\u0645\u0651\u064E", "\u0645\u0651", Comparison::ignoring_marks, true},
        {"tanween must be typed", "\u0643\u062A\u0627\u0628\u064B", "\u0643\u062A\u0627\u0628",
         Comparison::ignoring_marks, false},
        {"sukun must be typed", "\u0645\u0652", "\u0645", Comparison::ignoring_marks, false},
        {"a leading blank is wrong", "word", " word", Comparison::ignoring_marks, false},
        {"a trailing blank is wrong", "word", "word ", Comparison::ignoring_marks, false},
    };
    for (const JudgeCase& c : cases)
        EXPECT_EQ(round::matches(c.expected, c.typed, c.how), c.right) << c.what;
}

// U+064E, U+064F and U+0650 are removed, and just under ignoring_marks; exact returns the text
// unchanged. A text made of a lone vowel becomes empty.
TEST(RoundJudging, TypedFormDropsOnlyTheShortVowels) {
    EXPECT_EQ(round::typed_form("\u0643\u064E\u062A\u064F\u0628\u0650", Comparison::ignoring_marks),
              "\u0643\u062A\u0628");
    EXPECT_EQ(round::typed_form("\u0634\u064E\u062F\u0651", Comparison::ignoring_marks),
              "\u0634\u062F\u0651");
    EXPECT_EQ(round::typed_form("\u064E", Comparison::ignoring_marks), "");
    EXPECT_EQ(round::typed_form("\u0628\u064E", Comparison::exact), "\u0628\u064E");
    // A broken sequence stays byte for byte; the vowel after it still goes.
    const std::string broken = std::string("\xD9") + "x\u064E";
    // 0xD9 is also the first byte of the fatha, which is D9 8E in UTF-8, so removal must look at
    // both bytes: the stray D9 before x stays, the pair after it goes. In the expected literal the
    // hex escape ends at x, since x is no hex digit.
    EXPECT_EQ(round::typed_form(broken, Comparison::ignoring_marks), "\xD9x");
}

const std::string LETTERS_RECORD = "تحدي الأحرف";

// A resource root with two Arabic letters, one English letter and a word list, and a fresh
// results file.
class RoundTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so root exists and the session is already open.
    // paths::fix makes root the resource folder, which has to happen before a Round is made,
    // because its letters and words come from there.
    RoundTest() {
        paths::fix(root.path());
        // from_utf8 states the encoding of the name. A path built from a plain char string uses
        // the platform's own encoding, which on Windows need not be UTF-8, and the Arabic names
        // could come out wrong.
        for (const char* clip :
             {"tutorials/characters/arabic/ب.wav", "tutorials/characters/arabic/ت.wav",
              "tutorials/characters/english/a.wav"})
            root.touch(paths::from_utf8(clip));
        // An ofstream does not create missing folders, so they are made first. The temporary
        // stream closes at the end of its statement, which puts the word on disk before a test
        // reads it.
        fs::create_directories(root / "tutorials/words/arabic");
        std::ofstream(root / "tutorials/words/arabic/words.txt") << WORD;
    }

    // The default level 3 is the shortest round, 60 ticks. The empty default name turns into the
    // unnamed holder, and the words test copies these settings and changes just the kind.
    static round::Settings letters(int level = 3, std::string name = "") {
        return {.kind = "letters",
                .challenge_title = "تحدي الحروف",
                .record_name = LETTERS_RECORD,
                .item_label = "الحروف",
                .level = level,
                .language = 0,
                .student_name = std::move(name),
                .student_name_specified = false};
    }

    // Does nothing for a round that was not started. A running one ends after as many ticks as it
    // has left, so tests need not know the level's length.
    static void run_out(round::Round& round) {
        while (round.phase() == Phase::running) round.tick();
    }

    // Stores an earlier round for later ones to be measured against. Its name and level match
    // those of letters(), so a default round finds it as its record. The commit ends the
    // transaction before the round under test is stored.
    void add_record(int correct, const std::string& holder) {
        database::Acheivment row;
        row.name = LETTERS_RECORD;
        row.student_name = holder;
        row.questions = row.correct = correct;
        row.level = 3;
        session.add(row);
        session.commit();
    }

    static constexpr const char* WORD = "كَتَبَ";  // with fathas
    test::TempDir root;
    fs::path file = root / "zerbavo.db";
    // A file held by another program is given up on soon.
    database::Session session = database::open_database(file, {}, std::chrono::milliseconds(200));
};

// Before start neither answers nor ticks have an effect, and the time stays at 0.
TEST_F(RoundTest, ReadyUntilStartedThenTheFirstItemIsAsked) {
    round::Round round(letters(), challenge::Generator{1});
    EXPECT_EQ(round.phase(), Phase::ready);
    EXPECT_EQ(round.judge("ب"), Verdict::ignored);
    EXPECT_FALSE(round.tick().finished);
    EXPECT_EQ(round.time(), 0);
    EXPECT_EQ(round.student_name(), "غير مسمى");

    ASSERT_TRUE(round.start());
    EXPECT_EQ(round.phase(), Phase::running);
    // Seed 1 draws the first letter of the pool as the folder lists it.
    const auto* content = round.content<challenge::LettersChallenge>();
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->letters.size(), 2u);
    // The pool lists file names while the item is the name without its ending, so the ending is
    // added back. The order in which a folder is listed is unspecified, hence the comparison with
    // the first entry and not with a fixed letter.
    EXPECT_EQ(round.item() + ".wav", content->letters[0]);
    EXPECT_EQ(round.answer(), round.item());

    // The round above has its pool already; the one made next finds no letters. Its start returns
    // false, and without an item even an empty answer is ignored instead of matching an empty
    // expected text.
    fs::remove_all(root / "tutorials/characters/arabic");
    round::Round empty(letters(), challenge::Generator{1});
    EXPECT_FALSE(empty.start());
    EXPECT_FALSE(empty.has_item());
    EXPECT_EQ(empty.judge(""), Verdict::ignored);
}

// With two letters in the pool each right answer leads to the other letter, so the test knows what
// is asked next without knowing the draw. The judged answers run right, three wrong, right, wrong,
// right, which makes the history 1, 4, 2.
TEST_F(RoundTest, LettersAnswersCountAttemptsAndDrawTheOtherLetter) {
    round::Round round(letters(), challenge::Generator{1});
    ASSERT_TRUE(round.start());
    const std::string first = round.item();
    const std::string second = first == "ب" ? "ت" : "ب";

    EXPECT_EQ(round.judge(first), Verdict::right);
    EXPECT_EQ(round.item(), second);  // two letters: the draw never repeats the current one
    // Not answers: no attempt is counted.
    EXPECT_EQ(round.judge("a"), Verdict::other_language);
    EXPECT_EQ(round.judge("5"), Verdict::ignored);
    EXPECT_EQ(round.judge(""), Verdict::ignored);
    // Two letters at once are no answer to a single letter, even when both are the right one.
    EXPECT_EQ(round.judge(second + second), Verdict::ignored);
    // attempts() numbers the attempt now due: 1 for a new item, 4 after three wrong answers.
    EXPECT_EQ(round.attempts(), 1);
    // Three wrong letters, then the right one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(round.judge(first), Verdict::wrong);
    EXPECT_EQ(round.attempts(), 4);
    // A wrong answer leaves the item in place; a right one brings the next.
    EXPECT_EQ(round.item(), second);
    EXPECT_EQ(round.judge(second), Verdict::right);
    EXPECT_EQ(round.judge(second), Verdict::wrong);
    EXPECT_EQ(round.judge(first), Verdict::right);

    EXPECT_EQ(round.questions(), 3);
    // Only the item answered at its first attempt counts as correct. Those that took 4 and 2
    // attempts count as questions alone.
    EXPECT_EQ(round.correct(), 1);
    EXPECT_THAT(round.attempt_history(), ElementsAre(1, 4, 2));
    EXPECT_EQ(round.attempts(), 1);

    // Every judged answer is kept for the hard letters view; what was no answer is not.
    const auto& kept = round.letter_answers().answers();
    // One entry per attempt: 1 + 4 + 2 = 7. Entries 1 to 3 are the wrong tries at the second
    // letter, 4 its right answer, 5 the wrong try at the first letter and 6 the last right one.
    ASSERT_EQ(kept.size(), 7u);
    EXPECT_TRUE(kept[0].correct);
    EXPECT_EQ(kept[1].asked, second);
    EXPECT_EQ(kept[1].typed, first);
    EXPECT_FALSE(kept[1].correct);
    EXPECT_EQ(kept[5].asked, first);
    EXPECT_FALSE(kept[5].correct);
    EXPECT_EQ(kept[6].source, "round");
}

// item() keeps the vowels for display, and answer() is the form to type. Three tries count: the
// vowelled form and the one with a leading blank are wrong, the bare one is right. So the history
// holds 3 and the word does not count as correct. The empty answer uses up no attempt.
TEST_F(RoundTest, WordsAreShownAndTypedWithoutShortVowels) {
    round::Settings settings = letters();
    settings.kind = "words";
    round::Round round(settings, challenge::Generator{1});
    ASSERT_TRUE(round.start());
    EXPECT_EQ(round.item(), WORD);
    EXPECT_EQ(round.answer(), "كتب");
    EXPECT_EQ(round.judge(""), Verdict::ignored);  // Enter on an empty field
    EXPECT_EQ(round.judge(WORD), Verdict::wrong);  // the vowels are never typed
    EXPECT_EQ(round.judge(" كتب"), Verdict::wrong);
    EXPECT_EQ(round.judge("كتب"), Verdict::right);
    EXPECT_EQ(round.item(), WORD);  // a list of one word asks it again
    EXPECT_THAT(round.attempt_history(), ElementsAre(3));
    EXPECT_EQ(round.correct(), 0);
    // A words round collects no letter answers, although its words consist of letters.
    EXPECT_TRUE(round.letter_answers().answers().empty());
}

// Levels 1 to 3 last 180, 120 and 60 ticks, and level 7, which has no time of its own, gets 180.
TEST_F(RoundTest, TheClockCountsTicksAndEndsTheRoundAtItsTotal) {
    struct Case {
        int level;
        int total;
    };
    for (const Case c : {Case{1, 180}, Case{2, 120}, Case{3, 60}, Case{7, 180}}) {
        SCOPED_TRACE(c.level);
        round::Round round(letters(c.level), challenge::Generator{1});
        ASSERT_TRUE(round.start());
        EXPECT_EQ(round.remaining(), c.total);
        std::vector<int> clock_ticks;
        // Kept outside the loop because the last tick before the end is examined after it.
        round::Tick tick;
        // Stops one tick short of the end. After n ticks total - n are left, so at level 3 the
        // clock flag is set from n = 50, with 10 left, to n = 59, with 1 left: ten ticks.
        for (int n = 1; n < c.total; ++n) {
            tick = round.tick();
            ASSERT_FALSE(tick.finished) << n;
            if (tick.clock) clock_ticks.push_back(n);
        }
        EXPECT_EQ(tick.remaining, 1);
        // The last ten seconds: from the tick that shows 10.
        ASSERT_EQ(clock_ticks.size(), 10u);
        EXPECT_EQ(clock_ticks.front(), c.total - 10);
        EXPECT_EQ(round.phase(), Phase::running);

        tick = round.tick();
        // The tick that reaches 0 is the one that reports finished. A further tick reports false,
        // so a caller that acts on the flag ends the round once.
        EXPECT_TRUE(tick.finished);
        EXPECT_EQ(tick.remaining, 0);
        EXPECT_EQ(round.phase(), Phase::finished);
        // Nothing moves once it is over.
        EXPECT_FALSE(round.tick().finished);
        EXPECT_EQ(round.time(), c.total);
        EXPECT_EQ(round.judge(round.item()), Verdict::ignored);
        EXPECT_EQ(round.questions(), 0);
    }
}

// first and broken differ in whether a record row existed, not in its value. A row with a null
// count compares as 0 but still exists, so beating it is broken and not first. An equal count
// leaves the old record standing.
TEST(RoundRecord, DecisionFollowsTheRecordBeforeTheRound) {
    auto record = [](std::optional<int> correct) {
        database::Acheivment row;
        row.correct = correct;
        return row;
    };
    struct Case {
        const char* what;
        std::optional<database::Acheivment> previous;
        int correct;
        RecordStatus status;
    };
    const Case cases[] = {
        {"no record, nothing right first time", std::nullopt, 0, RecordStatus::kept},
        {"no record: the first one", std::nullopt, 1, RecordStatus::first},
        {"a lower record is broken", record(4), 5, RecordStatus::broken},
        {"an equal record stands", record(5), 5, RecordStatus::kept},
        {"a higher record stands", record(6), 5, RecordStatus::kept},
        {"a null record counts as 0", record(std::nullopt), 1, RecordStatus::broken},
        {"0 never breaks a record of 0", record(0), 0, RecordStatus::kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const round::RecordDecision decision = round::decide_record(c.correct, c.previous);
        EXPECT_EQ(decision.status, c.status);
        // The earlier record is passed on unchanged whatever the outcome, so its holder and count
        // can still be named after it was broken.
        EXPECT_EQ(decision.previous_record, c.previous);
        EXPECT_EQ(decision.is_new_record(),
                  c.status == RecordStatus::first || c.status == RecordStatus::broken);
        // A first record is new but earns no gold point, as it beat nobody.
        EXPECT_EQ(decision.earns_gold_point(), c.status == RecordStatus::broken);
        EXPECT_FALSE(decision.error);
    }
}

// Omar's 1 is the record to beat. The answers right, wrong, right, right cover three items with
// the history 1, 2, 1, so 2 are correct at the first attempt and 2 > 1 breaks it. The blanks
// around the name must be gone from the result.
TEST_F(RoundTest, AFullRoundIsStoredAsItsResultSays) {
    add_record(1, "Omar");
    round::Round round(letters(3, "  Sara "), challenge::Generator{5});
    ASSERT_TRUE(round.start());
    round.judge(round.item());
    // Picks the letter that was not asked, so this answer is wrong whatever the generator drew.
    round.judge(round.item() == "ب" ? "ت" : "ب");
    round.judge(round.item());
    round.judge(round.item());
    run_out(round);

    // Has to come before store_round: a read afterwards would find this round's own 2, and 2 does
    // not beat 2. The round keeps the decision, and result() carries it on to store_round.
    const round::RecordDecision& decision = round.decide_record(session);
    EXPECT_EQ(decision.status, RecordStatus::broken);
    ASSERT_TRUE(decision.previous_record);
    EXPECT_EQ(decision.previous_record->student_name, "Omar");
    const round::RoundResult result = round.result();
    EXPECT_EQ(result.student_name, "Sara");
    EXPECT_EQ(result.questions, 3);
    EXPECT_EQ(result.correct, 2);
    EXPECT_THAT(result.attempt_history, ElementsAre(1, 2, 1));
    EXPECT_EQ(round::store_round(session, result), std::nullopt);

    // A separate connection reads the raw columns and sees committed data alone. Ordering by id
    // downwards with a limit of 1 skips Omar's older row.
    SQLite::Database db(file.string());
    SQLite::Statement row(db,
                          "SELECT name, student_name, questions, scores, avrage, correct, level, "
                          "language, is_achievement FROM acheivements ORDER BY id DESC LIMIT 1");
    ASSERT_TRUE(row.executeStep());
    EXPECT_EQ(row.getColumn(0).getString(), LETTERS_RECORD);
    EXPECT_EQ(row.getColumn(1).getString(), "Sara");
    EXPECT_EQ(row.getColumn(2).getInt(), 3);
    EXPECT_EQ(row.getColumn(3).getInt(), 66);  // 2 of 3, truncated
    // The stored average is already rounded: (1 + 2 + 1) / 3 is kept as 1.33.
    EXPECT_DOUBLE_EQ(row.getColumn(4).getDouble(), 1.33);
    EXPECT_EQ(row.getColumn(5).getInt(), 2);
    EXPECT_EQ(row.getColumn(6).getInt(), 3);
    EXPECT_EQ(row.getColumn(7).getInt(), 0);
    EXPECT_EQ(row.getColumn(8).getInt(), 1);
    SQLite::Statement history(
        db,
        "SELECT challenge_name, previous_holder, previous_record, new_holder, new_record "
        "FROM record_history");
    ASSERT_TRUE(history.executeStep());
    // The history names the challenge by its title, while the result row above uses the record
    // name.
    EXPECT_EQ(history.getColumn(0).getString(), "تحدي الحروف");
    EXPECT_EQ(history.getColumn(1).getString(), "Omar");
    EXPECT_EQ(history.getColumn(2).getInt(), 1);
    EXPECT_EQ(history.getColumn(3).getString(), "Sara");
    EXPECT_EQ(history.getColumn(4).getInt(), 2);
    // No second row: Omar's record was added directly through the session and left no history
    // entry.
    EXPECT_FALSE(history.executeStep());
    EXPECT_EQ(db.execAndGet("SELECT sum(points) FROM goldpoints").getInt(), 3);
    // Every judged letter went in with the round, as one round of answers.
    const auto answers = session.select_letter_answers();
    // Wrong answers are stored too: four judged letters, three of them right.
    ASSERT_EQ(answers.size(), 4u);
    for (const auto& answer : answers) EXPECT_EQ(answer.round_number, answers.front().round_number);
    EXPECT_EQ(
        std::count_if(answers.begin(), answers.end(), [](const auto& a) { return a.correct; }), 3);

    // Decided once: the round now stored is not read back as the record it broke.
    EXPECT_EQ(round.decide_record(session).status, RecordStatus::broken);
}

// With a readable file, one right answer and no earlier record would be a first record. Since the
// read fails the status is unknown, which claims no new record, earns no gold point and carries a
// message.
TEST_F(RoundTest, ARecordThatCannotBeReadIsNoNewRecord) {
    round::Round round(letters(), challenge::Generator{5});
    ASSERT_TRUE(round.start());
    round.judge(round.item());
    run_out(round);
    {
        // Another program holds the file shut while the round ends.
        SQLite::Database other(file.string(), SQLite::OPEN_READWRITE);
        // The lock makes the session's read wait its 200 milliseconds and then fail. At the end of
        // the scope this connection closes, which rolls its transaction back and frees the file.
        other.exec("BEGIN EXCLUSIVE");
        const round::RecordDecision& decision = round.decide_record(session);
        EXPECT_EQ(decision.status, RecordStatus::unknown);
        EXPECT_FALSE(decision.is_new_record());
        EXPECT_FALSE(decision.earns_gold_point());
        EXPECT_EQ(decision.error, std::string(round::RECORD_UNKNOWN));
    }
    // Stored once the file is free again, with no history row and no gold point.
    EXPECT_EQ(round::store_round(session, round.result()), std::nullopt);
    EXPECT_FALSE(session.in_transaction());
    // The unknown decision travelled with the result and was not made again, although the file
    // could be read by then. The round itself is still saved with its 1 correct answer.
    const auto rows = session.select();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].correct, 1);
    EXPECT_TRUE(session.select_history().empty());
    EXPECT_TRUE(session.select_goldpoints().empty());
}

}  // namespace
}  // namespace zerbavo
