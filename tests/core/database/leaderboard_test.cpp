/*
 * Checks the three ranked lists drawn from stored rounds (best students, keyboard champions and
 * filtered competitors) and the name helpers and sort key that go with them. The list tests write
 * rows through the fixture, read them back through the same session and compare row ids, so
 * membership and order are proved together. The fixture does not commit, so the lists must see
 * what the open transaction holds. Best students merge a student's rows under a folded name,
 * competitors group by exact name and only under a challenge filter, and champions ignore names.
 */
#include "core/database/leaderboard.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zerbavo::database {
namespace {

// LETTERS and LETTERS_STORED are two names of one challenge. Rows go in mostly under the stored
// one, while filters and displayed names use LETTERS, so a list that compared the text directly
// would miss them.
const std::string LETTERS = "تحدي الحروف";
const std::string LETTERS_STORED = "تحدي الأحرف";
const std::string WORDS = "تحدي الكلمات";

// The session is declared after the folder and so is destroyed before it, while the directory
// object still exists.
class Leaderboards : public ::testing::Test {
protected:
    test::TempDir folder;
    Session session = open_database(folder / "zerbavo.db");

    // Returns the new row's id and leaves the transaction open. Rows count as achievements unless
    // the last argument says otherwise, and the defaults put a row in letters, level 1, language
    // 0.
    std::int64_t add(std::optional<std::string> student, int correct,
                     const std::string& name = LETTERS_STORED, int level = 1, int language = 0,
                     int scores = 50, int questions = 10, bool achievement = true) {
        return session
            .add(Acheivment{.name = name,
                            .student_name = std::move(student),
                            .questions = questions,
                            .scores = scores,
                            .correct = correct,
                            .level = level,
                            .language = language,
                            .is_achievement = achievement})
            .id;
    }

    // Reduces rows to ids in list order, so one vector comparison catches a missing, extra or
    // misplaced row.
    static std::vector<std::int64_t> ids(const std::vector<ChampionRow>& rows) {
        std::vector<std::int64_t> found;
        for (const auto& row : rows) found.push_back(row.record.id);
        return found;
    }
    static std::vector<std::int64_t> ids(const std::vector<Acheivment>& rows) {
        std::vector<std::int64_t> found;
        for (const auto& row : rows) found.push_back(row.id);
        return found;
    }
};

TEST_F(Leaderboards, AnEmptyFileListsNothing) {
    // The file does hold a row, but one that is no achievement, and 30 correct answers do not get
    // it listed.
    add("علي", 30, LETTERS_STORED, 1, 0, 50, 10, false);
    EXPECT_TRUE(get_best_students(session).empty());
    EXPECT_TRUE(get_keyboard_champions(session).empty());
    EXPECT_TRUE(get_filtered_competitors(session).empty());
}

// The lists read in one go: an open transaction stays open with what it holds, and a read
// outside one leaves no lock behind that would keep other programs from writing.
TEST_F(Leaderboards, ReadingLeavesTheTransactionAsItWas) {
    add("علي", 5);
    const auto every_list = [&] {
        return get_best_students(session).size() + get_keyboard_champions(session).size() +
               get_filtered_competitors(session).size() +
               get_filtered_competitors(session, LETTERS).size();
    };
    // The single row appears once in each of the four calls, including the one filtered by LETTERS
    // although it was stored under the other name.
    EXPECT_EQ(every_list(), 4u);
    EXPECT_TRUE(session.in_transaction());
    session.rollback();
    // Zero rows after the rollback shows that the reads did not commit the pending row.
    EXPECT_EQ(every_list(), 0u);
    EXPECT_FALSE(session.in_transaction());
}

TEST_F(Leaderboards, SortKeyRanksCorrectThenScoresThenQuestionsThenLaterRow) {
    // With 15 correct, scores of 90 beat 80, and among the two 80s 21 questions beat 20. The two
    // rows of 14 are equal in all three values, so the higher id goes first.
    const auto low_scores_first = add("أ", 15, WORDS, 1, 0, 80, 20);
    const auto high_scores = add("ب", 15, WORDS, 1, 0, 90, 10);
    const auto more_questions = add("ج", 15, WORDS, 1, 0, 80, 21);
    const auto tie_earlier = add("د", 14, WORDS, 1, 0, 70, 10);
    const auto tie_later = add("ه", 14, WORDS, 1, 0, 70, 10);
    // Correct, scores and questions are left unset here and rank as zeros, which puts the row last
    // instead of dropping it.
    const auto nulls = session
                           .add(Acheivment{.name = WORDS,
                                           .student_name = "و",
                                           .correct = std::nullopt,
                                           .level = 1,
                                           .is_achievement = true})
                           .id;
    const std::vector expected{high_scores, more_questions, low_scores_first,
                               tie_later,   tie_earlier,    nulls};
    EXPECT_EQ(ids(get_best_students(session)), expected);
    EXPECT_EQ(ids(get_filtered_competitors(session, WORDS)), expected);
    EXPECT_EQ(best_record_sort_key(*session.find_acheivment(nulls)), (SortKey{0, 0, 0, nulls}));
    // One cell gives one champion, so only the top row of the same order is expected.
    EXPECT_EQ(get_keyboard_champions(session).at(0).record.id, high_scores);
}

TEST_F(Leaderboards, NamesGroupByFoldedNameAmongStudentsAndExactlyAmongCompetitors) {
    // Three spellings fold to one student and the two spellings with ß and SS to another. The
    // unnamed rows have the highest results, 40 and 41, so wrongly listing them among the students
    // would show at the top.
    const auto ali_spaced = add(" Ali ", 20);
    const auto ali_upper = add("ALI", 22);
    const auto strasse = add("Straße", 5);
    const auto strasse_upper = add("STRASSE", 6);
    const auto ali_again = add("Ali", 3);
    const auto blank = add("  ", 40);
    const auto null_name = add(std::nullopt, 41);

    auto students = get_best_students(session);
    // The rows of 20, 22 and 3 merge into the one of 22, and 5 and 6 merge into 6. Blank and null
    // names have no student to stand for and are left out.
    EXPECT_EQ(ids(students), (std::vector{ali_upper, strasse_upper}));
    EXPECT_EQ(students[0].record.student_name, "ALI") << "the stored name of the better row";

    // Same rows with a challenge filter: trimmed but case kept; unnamed rows each stay.
    EXPECT_EQ(ids(get_filtered_competitors(session, LETTERS)),
              (std::vector{null_name, blank, ali_upper, ali_spaced, strasse_upper, strasse}));
    // Without one, no grouping at all.
    EXPECT_EQ(
        ids(get_filtered_competitors(session)),
        (std::vector{null_name, blank, ali_upper, ali_spaced, strasse_upper, strasse, ali_again}));
    // Champions do not care about names.
    EXPECT_EQ(get_keyboard_champions(session).at(0).record.id, null_name);
}

TEST_F(Leaderboards, TrimmingAndFolding) {
    // Trimming also removes the no-break and ideographic spaces but keeps inner ones. The key is
    // the trimmed name case-folded, so ß becomes ss and a final capital sigma becomes the ordinary
    // small sigma. A name that is not valid UTF-8 keeps its bytes behind a 0xff, a byte that valid
    // UTF-8 cannot contain, so it cannot collide with a readable name.
    struct Case {
        std::string name, trimmed, key;
    } cases[] = {
        {" Ali ", "Ali", "ali"},
        {"\t\u00a0علي\u3000\n", "علي", "علي"},
        {"Straße", "Straße", "strasse"},
        {"ΣΊΣΥΦΟΣ", "ΣΊΣΥΦΟΣ", "σίσυφοσ"},
        {"a b", "a b", "a b"},
        {"   ", "", ""},
        {"", "", ""},
        {" \xc3 ", "\xc3", "\xff\xc3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimmed_name(c.name), c.trimmed);
        EXPECT_EQ(student_key(c.name), c.key);
    }
    EXPECT_NE(student_key("\xc3"), student_key("\xc4")) << "broken names stay apart";
}

TEST_F(Leaderboards, BestStudentsKeepEachStudentsBestAcrossGroupsUpToTheLimit) {
    // One student has 20 in letters and 25 in words. Best students keep only the 25, the
    // unfiltered competitors keep both, and a letters filter is applied before the best is picked,
    // so it brings back the 20.
    const auto letters = add("علي", 20, LETTERS_STORED, 1, 0);
    const auto words = add("علي", 25, WORDS, 2, 0);
    EXPECT_EQ(ids(get_best_students(session)), std::vector{words});
    EXPECT_EQ(ids(get_filtered_competitors(session)), (std::vector{words, letters}));
    EXPECT_EQ(ids(get_best_students(session, LETTERS)), std::vector{letters});

    // Ten new students with 30 to 39 join the one with 25, making eleven. The default limit of ten
    // cuts off the 25 and ends at 30, and a limit of 0 means no limit.
    for (int i = 0; i < 10; ++i) add("طالب " + std::to_string(i), 30 + i);
    EXPECT_EQ(get_best_students(session).size(), 10u);
    EXPECT_EQ(get_best_students(session).back().record.student_name, "طالب 0");
    EXPECT_EQ(get_best_students(session, std::nullopt, std::nullopt, std::nullopt, 0).size(), 11u);
    EXPECT_EQ(get_best_students(session, std::nullopt, std::nullopt, std::nullopt, 3).size(), 3u);
}

TEST_F(Leaderboards, FiltersSelectExactCodesAndShowNormalisedOnes) {
    const auto stored_letters = add("أ", 10, LETTERS_STORED, 1, 0);
    const auto canonical_letters = add("ب", 11, LETTERS, 2, 1);
    const auto odd_language = add("ج", 12, WORDS, 3, 2);
    const auto odd_level = add("د", 13, WORDS, 7, 0);
    add("ه", 99, "تحدي آخر", 1, 0);

    // Level 0 and an empty challenge mean no filter, but language 0 is a real value and selects
    // only rows with code 0. Codes outside the usual range are matched as stored, even where the
    // list shows another value.
    struct Case {
        std::string what;
        std::optional<std::string> challenge;
        std::optional<int> level, language;
        std::vector<std::int64_t> expected;
    } cases[] = {
        {"letters under both names", LETTERS, {}, {}, {canonical_letters, stored_letters}},
        {"empty challenge is no filter",
         "",
         0,
         {},
         {odd_level, odd_language, canonical_letters, stored_letters}},
        {"language 0 only", WORDS, {}, 0, {odd_level}},
        {"language 2 is matched only by itself", {}, 0, 2, {odd_language}},
        {"level 0 is no filter", WORDS, 0, {}, {odd_level, odd_language}},
        {"level 7", {}, 7, {}, {odd_level}},
        {"level and language", LETTERS, 2, 1, {canonical_letters}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto competitors = get_filtered_competitors(session, c.challenge, c.level, c.language);
        if (!c.challenge || c.challenge->empty()) {
            // The name outside every alias set sorts first but is no letters or words row.
            std::erase_if(competitors,
                          [](const Acheivment& row) { return row.name == "تحدي آخر"; });
        }
        EXPECT_EQ(ids(competitors), c.expected);
    }

    // Five different students give five rows in order of correct answers: 99, 13, 12, 11, 10.
    // Language 2 is shown as 0 while level 7 is kept, and the record inside the row stays as
    // stored.
    auto rows = get_best_students(session);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].challenge_name, "تحدي آخر") << "a stored name in no set stays as stored";
    EXPECT_EQ(rows[1], (ChampionRow{*session.find_acheivment(odd_level), WORDS, 7, 0}));
    EXPECT_EQ(rows[2], (ChampionRow{*session.find_acheivment(odd_language), WORDS, 3, 0}));
    EXPECT_EQ(rows[4].challenge_name, LETTERS);
}

TEST_F(Leaderboards, ChampionsHoldOneRowPerKnownCellInOrder) {
    // Fill every cell, backwards, plus rows that belong to no cell.
    std::vector<std::int64_t> expected;
    // Two challenges, three levels and two languages make twelve cells. Each gets a row of 5 and a
    // better one of 5 + level, and only the better one is expected.
    for (const auto& name : {WORDS, LETTERS_STORED}) {
        for (int level : {3, 2, 1}) {
            for (int language : {1, 0}) {
                add("أ", 5, name, level, language);
                expected.push_back(add("ب", 5 + level, name, level, language, 60));
            }
        }
    }
    // With 100 correct each of these would take a cell if it were counted: level 4, language 2, an
    // unknown challenge name and a row that is no achievement.
    add("ج", 100, WORDS, 4, 0);
    add("ج", 100, WORDS, 1, 2);
    add("ج", 100, "تحدي آخر", 1, 0);
    add("ج", 100, LETTERS, 1, 0, 50, 10, false);

    const auto champions = get_keyboard_champions(session);
    ASSERT_EQ(champions.size(), 12u);
    // The cells were filled from words, level 3, language 1 down to letters, level 1, language 0.
    // Reversed, that is the list's order: challenge first, then level, with language changing
    // fastest.
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(ids(champions), expected);
    EXPECT_EQ(champions[0].challenge_name, LETTERS);
    EXPECT_EQ(champions[1].level, 1);
    EXPECT_EQ(champions[1].language, 1);
    EXPECT_EQ(champions[11].challenge_name, WORDS);
    EXPECT_EQ(champions[11].level, 3);
}

}  // namespace
}  // namespace zerbavo::database
