/*
 * Checks how a finished round is saved: the round's row, the retirement of the student's older
 * bests, the history entry for a broken group record, the gold point and the letter answers, all
 * in one transaction. The caller first reads the group's best row, decides from it whether the
 * record is broken, and passes both to the save; play() runs these steps in that order. A group is
 * a challenge under any of its names, a level and an exact language. Later tests lock or sabotage
 * the file through a second connection to show that a failed save leaves no trace and can be
 * repeated.
 */
#include "core/database/records.h"

#include "core/vocabulary.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zerbavo::database {
namespace {

const std::string LETTERS_STORED = "تحدي الأحرف";
const std::string WORDS = "تحدي الكلمات";
constexpr std::chrono::milliseconds SHORT_WAIT{200};

class Records : public ::testing::Test {
protected:
    // Each member is built from the one above it, so this order of declaration has to stay.
    test::TempDir folder;
    std::filesystem::path file = folder / "zerbavo.db";
    // Tests that hold the file from another connection need not wait the program's 5 s.
    Session session = open_database(file, {}, SHORT_WAIT);

    // The end of a round as the round engine and the summary run it.
    Acheivment play(const std::string& student, int correct,
                    const std::string& name = LETTERS_STORED, int level = 1, int language = 0) {
        // The best row must be read before the save, or the new round would be compared with
        // itself. No row gives -1 and a null result counts as 0. A round of 0 breaks no record,
        // and a first record earns no gold: 5 in an empty group is broken with gold 0, while 10
        // after it is broken and earns the award.
        const auto previous = get_best_record_entry(session, name, level, language);
        const std::int64_t previous_best = previous ? previous->correct.value_or(0) : -1;
        const bool broken = correct > 0 && correct > previous_best;
        const int gold = broken && previous_best != -1 ? GOLD_POINT_AWARD : 0;
        save_challenge_result(session, name, level, language, student, correct + 2, 80, 1.25,
                              correct, previous, broken, gold);
        // Relies on select() listing the row just saved last.
        return session.select().back();
    }

    // The ids of rows that still count as a student's best, in the order select() gives them.
    std::vector<std::int64_t> achievement_ids() {
        std::vector<std::int64_t> ids;
        for (const auto& row : session.select({.is_achievement = true})) ids.push_back(row.id);
        return ids;
    }
    std::vector<RecordHistory> history() { return session.select_history(); }
    int gold_points() {
        int total = 0;
        for (const auto& award : session.select_goldpoints()) total += award.points.value_or(0);
        return total;
    }
};

TEST_F(Records, AStudentsRoundsAgainstTheGroupRecord) {
    // An empty group gives no entry, and -1 in place of a number, which keeps it apart from a best
    // of 0.
    EXPECT_FALSE(get_best_record_entry(session, LETTERS_STORED, 1));
    EXPECT_EQ(get_best_record_for_level(session, LETTERS_STORED, 1), -1);

    // First round of the group, no name given.
    const auto first = play(std::string(UNNAMED_STUDENT), 5);
    EXPECT_EQ(first.is_achievement, true);
    ASSERT_EQ(history().size(), 1u);
    EXPECT_EQ(history()[0].challenge_name, "تحدي الحروف");
    EXPECT_EQ(history()[0].previous_holder, std::nullopt);
    EXPECT_EQ(history()[0].previous_record, std::nullopt);
    EXPECT_EQ(history()[0].new_holder, UNNAMED_STUDENT);
    EXPECT_EQ(history()[0].new_record, 5);
    EXPECT_EQ(gold_points(), 0);

    const auto nothing = play("علي", 0);
    EXPECT_EQ(nothing.is_achievement, false);
    EXPECT_EQ(history().size(), 1u);

    // 10 breaks the group record of 5. The 9 after it is saved as a round but is no achievement,
    // so the student's best stays the row of 10.
    const auto ten = play("علي", 10);
    const auto nine = play("علي", 9);
    EXPECT_EQ(nine.is_achievement, false);
    EXPECT_EQ(get_student_best_record_entry(session, LETTERS_STORED, 1, 0, "علي")->id, ten.id);

    const auto eleven = play("منى", 11);
    const int points_before = gold_points();
    // The 12 beats the other student's 11, which names the previous holder in the history, and
    // also the student's own 10, which is the row that gets retired. The holder of the 11 keeps it
    // as a personal best.
    const auto twelve = play("علي", 12);
    EXPECT_EQ(twelve.is_achievement, true);
    EXPECT_EQ(session.find_acheivment(ten.id)->is_achievement, false);
    EXPECT_EQ(session.find_acheivment(eleven.id)->is_achievement, true) << "still منى's own best";
    EXPECT_EQ(history().back().previous_holder, "منى");
    EXPECT_EQ(history().back().previous_record, 11);
    EXPECT_EQ(history().back().new_record, 12);
    EXPECT_EQ(gold_points(), points_before + GOLD_POINT_AWARD);

    const auto history_rows = history().size();
    const auto again = play("علي", 12);
    EXPECT_EQ(again.is_achievement, false) << "equal is not better";
    EXPECT_EQ(history().size(), history_rows);
    EXPECT_EQ(achievement_ids(), (std::vector{first.id, eleven.id, twelve.id}));
    EXPECT_EQ(get_best_record_for_level(session, LETTERS_STORED, 1), 12);

    // Everything above was committed as it went.
    SQLite::Database reader(file, SQLite::OPEN_READONLY);
    // A separate connection sees only committed data. Seven rounds were played, including the 0,
    // the 9 and the repeated 12, so unsuccessful rounds are stored too.
    EXPECT_EQ(reader.execAndGet("SELECT count(*) FROM acheivements").getInt(), 7);
    EXPECT_EQ(reader.execAndGet("SELECT sum(points) FROM goldpoints").getInt(), gold_points());
}

TEST_F(Records, GroupsAreChallengeAliasesLevelAndExactLanguage) {
    // The group under test holds 4 and 6 under the challenge's two names, and 7 from another
    // student. The rows of 50, 60 and 70 each differ in one part of the group, so a filter that
    // ignored that part would return a much higher number.
    const auto stored = play("علي", 4);
    session.add(Acheivment{
        .name = "تحدي الحروف", .student_name = "علي", .correct = 6, .level = 1, .language = 0});
    session.add(
        Acheivment{.name = WORDS, .student_name = "علي", .correct = 50, .level = 1, .language = 0});
    session.add(Acheivment{
        .name = LETTERS_STORED, .student_name = "علي", .correct = 60, .level = 2, .language = 0});
    session.add(Acheivment{
        .name = LETTERS_STORED, .student_name = "علي", .correct = 70, .level = 1, .language = 2});
    session.add(Acheivment{
        .name = LETTERS_STORED, .student_name = "Ali", .correct = 7, .level = 1, .language = 0});
    session.commit();

    // Either name must find the rows stored under both. The student name is compared with its
    // case, so the lower-case spelling finds nothing, and an empty name has no best.
    for (const std::string& name : {std::string("تحدي الحروف"), LETTERS_STORED}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(get_best_record_for_level(session, name, 1, 0), 7);
        EXPECT_EQ(get_student_best_record_entry(session, name, 1, 0, "علي")->correct, 6);
        EXPECT_EQ(get_student_best_record_entry(session, name, 1, 0, "ali"), std::nullopt);
        EXPECT_EQ(get_student_best_record_entry(session, name, 1, 0, ""), std::nullopt);
    }
    EXPECT_EQ(get_best_record_for_level(session, LETTERS_STORED, 1, 1), -1)
        << "language 2 is no language 1";

    // A better round of علي retires both of his letters rows of the group, whatever name they were
    // stored under.
    const auto better = play("علي", 8);
    EXPECT_EQ(better.is_achievement, true);
    EXPECT_EQ(session.find_acheivment(stored.id)->is_achievement, false);
    auto in_group = session.select({.names = challenge_name_aliases(LETTERS_STORED),
                                    .level = 1,
                                    .language = 0,
                                    .student_name = "علي",
                                    .is_achievement = true});
    ASSERT_EQ(in_group.size(), 1u);
    EXPECT_EQ(in_group[0].id, better.id);
    // The level 2 and language 2 rows belong to the same student and are still achievements, so
    // the retirement kept to its own group.
    EXPECT_EQ(session.select({.level = 2, .is_achievement = true}).size(), 1u);
    EXPECT_EQ(session.select({.language = 2, .is_achievement = true}).size(), 1u);
}

TEST_F(Records, RetiringLeavesOtherStudentsAndGroupsAlone) {
    // Rows added without is_achievement count as achievements, so all four start out as bests.
    const auto own =
        session.add(Acheivment{.name = WORDS, .student_name = "علي", .correct = 4, .level = 1});
    const auto other_level =
        session.add(Acheivment{.name = WORDS, .student_name = "علي", .correct = 4, .level = 2});
    const auto other_student =
        session.add(Acheivment{.name = WORDS, .student_name = "Ali", .correct = 4, .level = 1});
    const auto fresh =
        session.add(Acheivment{.name = WORDS, .student_name = "علي", .correct = 5, .level = 1});
    // The new row is already stored and matches its own student and group, yet it has to be
    // spared. Only the older row of 4 is retired, and the change stays in the open transaction.
    retire_previous_student_achievements(session, fresh);
    EXPECT_TRUE(session.in_transaction()) << "the caller commits";
    EXPECT_EQ(achievement_ids(), (std::vector{other_level.id, other_student.id, fresh.id}));
    EXPECT_EQ(session.find_acheivment(own.id)->is_achievement, false);
}

TEST_F(Records, TiesGoToTheEarlierRow) {
    // The second 15 equals the record without breaking it, so the first holder keeps it and is the
    // one named when 16 comes. This is the reverse of the leaderboard order, where the later of
    // two equal rows goes first.
    const auto first = play("منى", 15);
    play("علي", 15);
    EXPECT_EQ(get_best_record_entry(session, LETTERS_STORED, 1)->id, first.id);
    play("سارة", 16);
    EXPECT_EQ(history().back().previous_holder, "منى");
}

TEST_F(Records, RowsThatBreakTheOneBestPerStudentRule) {
    // A file older than achievements: every row counts as one.
    session.add(
        Acheivment{.name = WORDS, .student_name = "علي", .correct = 3, .level = 2, .language = 0});
    session.add(
        Acheivment{.name = WORDS, .student_name = "علي", .correct = 9, .level = 2, .language = 0});
    session.add(
        Acheivment{.name = WORDS, .student_name = "علي", .correct = 6, .level = 2, .language = 0});
    session.commit();
    // The best is the highest of 3, 9 and 6, not the newest row. So 8 is no improvement, while 10
    // is.
    EXPECT_EQ(get_student_best_record_entry(session, WORDS, 2, 0, "علي")->correct, 9);
    EXPECT_EQ(play("علي", 8, WORDS, 2).is_achievement, false);
    auto ten = play("علي", 10, WORDS, 2);
    EXPECT_EQ(achievement_ids(), std::vector{ten.id}) << "all three older rows retired";

    // The champions list renamed منى's best to علي: two bests, until his next better round.
    auto hers = play("منى", 20, WORDS, 2);
    // The rename gives him both 10 and 20 as bests. The higher one counts, so it takes 21 to
    // improve, and that round retires both.
    hers.student_name = "علي";
    session.update(hers);
    session.commit();
    EXPECT_EQ(get_student_best_record_entry(session, WORDS, 2, 0, "علي")->id, hers.id);
    const auto twenty_one = play("علي", 21, WORDS, 2);
    EXPECT_EQ(achievement_ids(), std::vector{twenty_one.id});
    ten = twenty_one;

    // The champions list deleted his best: his next scoring round is his best again.
    session.remove(ten);
    session.commit();
    EXPECT_EQ(play("علي", 1, WORDS, 2).is_achievement, true);
    EXPECT_EQ(play("علي", 0, WORDS, 2).is_achievement, false);
}

TEST_F(Records, AFailedSaveIsRolledBackReportedAndCanBeRepeated) {
    play("منى", 11);
    const auto before = session.select();
    // Read before the lock is taken, and still valid for the repeated save below because nothing
    // is written in between.
    const auto previous = get_best_record_entry(session, LETTERS_STORED, 1);
    {
        // The exclusive transaction blocks the save until SHORT_WAIT runs out. Leaving the block
        // closes this connection, which ends its transaction and frees the file.
        SQLite::Database other(file, SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        try {
            save_challenge_result(session, LETTERS_STORED, 1, 0, "علي", 14, 90, 1.5, 12, previous,
                                  true);
            ADD_FAILURE() << "saved";
        } catch (const StoreError& error) {
            // The text has two parts: what could not be done, then the reason on its own line.
            EXPECT_STREQ(error.what(),
                         "تعذر حفظ نتيجة الجولة الآن.\nملف النتائج مستخدم الآن من برنامج آخر.");
            EXPECT_TRUE(error.file_in_use());
        }
        // Awarding a point by itself fails in the same way, and neither failure leaves the session
        // inside a transaction.
        EXPECT_THROW(award_gold_point(session), StoreError);
        EXPECT_FALSE(session.in_transaction());
    }
    EXPECT_EQ(session.select(), before);
    EXPECT_EQ(history().size(), 1u);
    EXPECT_EQ(gold_points(), 0);

    // The same arguments now go through and add exactly one round. No gold was passed, so the only
    // point comes from the separate award below.
    save_challenge_result(session, LETTERS_STORED, 1, 0, "علي", 14, 90, 1.5, 12, previous, true);
    EXPECT_EQ(session.select().size(), before.size() + 1);
    EXPECT_EQ(history().back().previous_holder, "منى");
    EXPECT_EQ(award_gold_point(session).points, GOLD_POINT_AWARD);
}

TEST_F(Records, ALockHeldByAnotherProgramIsWaitedForAndTheSaveCanBeTriedAgain) {
    play("منى", 11);
    const auto before = session.select();
    const auto previous = get_best_record_entry(session, LETTERS_STORED, 1);
    // Both tries use the same arguments and differ only in the session, and so in how long they
    // wait.
    auto save = [&](Session& by) {
        save_challenge_result(by, LETTERS_STORED, 1, 0, "علي", 14, 90, 1.5, 12, previous, true,
                              GOLD_POINT_AWARD);
    };
    Session patient = open_database(file);  // the program's own wait
    patient.wait_for_soundness();  // its check reads the file meanwhile, which a lock would stop
    SQLite::Database other(file, SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");
    // Held past the wait: reported as in use.
    try {
        save(session);
        ADD_FAILURE() << "saved";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.file_in_use());
    }
    EXPECT_FALSE(session.in_transaction());

    // Tried again with the program's own wait while the lock is let go part-way: it goes through,
    // and the failed try left nothing behind.
    std::thread release([&] {
        // 300 ms is longer than the 200 ms of SHORT_WAIT and shorter than the program's own wait,
        // so this save succeeds only by waiting for the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec("ROLLBACK");
    });
    EXPECT_NO_THROW(save(patient));
    // The thread uses the other connection and has to end before either goes out of scope;
    // destroying a thread that was not joined would end the program.
    release.join();
    // One more round, one more history row and one award: the failed first try added nothing to
    // the second.
    EXPECT_EQ(session.select().size(), before.size() + 1);
    EXPECT_EQ(history().size(), 2u);
    EXPECT_EQ(gold_points(), GOLD_POINT_AWARD);
}

TEST_F(Records, ASaveFailingHalfWayLeavesNoPartOfTheRound) {
    // before puts an obstacle in the way through a second connection and after removes it, so the
    // cases can run one after another on the same file.
    struct Case {
        std::string what;
        std::function<void(SQLite::Database&)> before, after;
    } cases[] = {
        {"the history row is refused after the round's row went in",
         [](SQLite::Database& other) {
             other.exec(
                 "CREATE TRIGGER refuse BEFORE INSERT ON record_history BEGIN SELECT RAISE(ABORT, "
                 "'damaged'); END");
         },
         [](SQLite::Database& other) { other.exec("DROP TRIGGER refuse"); }},
        {"the last letter answer is refused after everything else went in",
         [](SQLite::Database& other) {
             // Only the second answer has typed 'x', so the first one is already inserted when the
             // save fails.
             other.exec(
                 "CREATE TRIGGER refuse BEFORE INSERT ON letter_answers WHEN NEW.typed = 'x' "
                 "BEGIN SELECT RAISE(ABORT, 'damaged'); END");
         },
         [](SQLite::Database& other) { other.exec("DROP TRIGGER refuse"); }},
        {"the commit waits in vain for a reader to let go",
         [](SQLite::Database& other) {
             // The read inside an open transaction keeps a shared lock. That lets the session
             // write its changes but not complete the commit, so the failure comes at the very
             // last step.
             other.exec("BEGIN");
             other.execAndGet("SELECT count(*) FROM acheivements");
         },
         [](SQLite::Database& other) { other.exec("ROLLBACK"); }},
    };
    // This is the student's current best, which a successful round of 18 would retire. Its flag
    // therefore shows whether the retirement was rolled back.
    const auto ten = play("علي", 10);
    const std::vector<LetterAnswer> answers{
        {.source = "round", .asked = "ب", .typed = "ب", .correct = true},
        {.source = "round", .asked = "ت", .typed = "x", .correct = false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, before the obstacle is set up, as the state the failed save
        // must return to.
        const auto committed = session.select();
        const auto history_rows = history().size();
        const int gold = gold_points();
        SQLite::Database other(file, SQLite::OPEN_READWRITE);
        c.before(other);
        const auto previous = get_best_record_entry(session, LETTERS_STORED, 1);
        EXPECT_THROW(save_challenge_result(session, LETTERS_STORED, 1, 0, "علي", 20, 95, 1.1, 18,
                                           previous, true, GOLD_POINT_AWARD, answers),
                     StoreError);
        // Triggers are stored in the file, so one left behind would also refuse the saves that
        // follow.
        c.after(other);
        EXPECT_EQ(session.select(), committed);
        EXPECT_EQ(gold_points(), gold) << "its gold point undone too";
        EXPECT_EQ(session.find_acheivment(ten.id)->is_achievement, true)
            << "its retirement undone too";
        EXPECT_EQ(history().size(), history_rows);
        EXPECT_TRUE(session.select_letter_answers().empty()) << "and its letter answers";
    }
    // With the obstacles gone, 18 is accepted as a new best, so the three failed tries did not
    // leave a hidden 18 to compete with.
    EXPECT_EQ(play("علي", 18).is_achievement, true);
}

}  // namespace
}  // namespace zerbavo::database
