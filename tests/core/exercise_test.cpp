/*
 * Drives an Exercise of each kind by submitting typed texts, and checks the verdict, cues, prompt,
 * counts and answer log that come back. The fixture builds a tiny clip tree in a temporary folder,
 * points the program's paths at it and then reads the catalogue, in that order, since the
 * catalogue is a snapshot of the tree. With two Arabic letters to draw from, a test reads the
 * asked letter from item() and works out the other, so it does not depend on the seed. The last
 * tests question the catalogue itself.
 */
#include "core/exercise.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/clip_catalogue.h"
#include "core/paths.h"
#include "core/tutorials/assessment.h"
#include "support/temp_dir.h"

namespace zerbavo::exercise {
namespace {
namespace fs = std::filesystem;

// The tree holds one praise clip and one error clip, so a random pick can land on nothing else and
// the tests may name the exact clip. Cues spell paths with backslashes, though the fixture creates
// the files with forward slashes.
const std::string PRAISE = "tutorials\\challenges\\true\\1.wav";
const std::string ERROR_CLIP = "tutorials\\challenges\\false\\1.wav";

std::string letter_clip(const std::string& letter) {
    return "tutorials\\characters\\arabic\\" + letter + ".wav";
}

// Two Arabic letters, one English, one praise and one error clip, a word list of one word.
class ExerciseTest : public ::testing::Test {
protected:
    // Catalogue::read() is given no folder here, so the paths must be fixed on the temporary root
    // before it, and the files must exist by then: one added later would not be listed.
    ExerciseTest() {
        paths::fix(root.path());
        for (const char* clip :
             {"tutorials/characters/arabic/ب.wav", "tutorials/characters/arabic/ت.wav",
              "tutorials/characters/english/a.wav", "tutorials/challenges/true/1.wav",
              "tutorials/challenges/false/1.wav"})
            root.touch(paths::from_utf8(clip));
        fs::create_directories(root / "tutorials/words/arabic");
        std::ofstream(root / "tutorials/words/arabic/words.txt") << "كَتَبَ";
        clips = clips::Catalogue::read();
    }

    exercise::Setup setup(int language = 0) {
        return exercise::Setup{.language = language, .random = &random, .clips = clips};
    }
    static std::vector<std::int64_t> attempts(const letter_practice::AnswerLog& log) {
        std::vector<std::int64_t> tries;
        for (const auto& answer : log.answers()) tries.push_back(answer.attempt.value_or(0));
        return tries;
    }

    test::TempDir root;
    std::shared_ptr<const clips::Catalogue> clips;
    Generator random{1};
};

TEST_F(ExerciseTest, OnlyALetterOfThePoolIsAnAnswerAndTheOtherLayoutAsksToSwitch) {
    Exercise letters(kind("letters"), setup());
    ASSERT_TRUE(letters.has_item());
    const std::string asked = letters.item();
    const std::string other = asked == "ب" ? "ت" : "ب";
    // The cases run in turn on one exercise. "a" has a clip among the English letters, so it
    // brings the switch cue; "A" has none and is ignored, which shows that case matters. Doubled,
    // padded or suffixed forms of the asked letter are ignored too, not judged wrong.
    struct Case {
        std::string typed;
        Verdict verdict;
        std::vector<Cue> cues;
    } cases[] = {
        {"a", Verdict::other_language, {Cue{.clip = std::string(SWITCH_CLIP)}}},
        {"A", Verdict::ignored, {}},
        {"", Verdict::ignored, {}},
        {asked + asked, Verdict::ignored, {}},
        {asked + ".wav", Verdict::ignored, {}},
        {asked + " ", Verdict::ignored, {}},
        {other, Verdict::wrong, {Cue{.clip = ERROR_CLIP}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Outcome outcome = letters.submit(c.typed);
        EXPECT_EQ(outcome.verdict, c.verdict);
        EXPECT_EQ(outcome.cues, c.cues);
        EXPECT_EQ(outcome.prompt, asked);
    }
    // Only the wrong letter was an answer.
    ASSERT_EQ(letters.answers().answers().size(), 1u);
    EXPECT_EQ(letters.counts().answers, 1);
}

TEST_F(ExerciseTest, ARightAnswerGivesEverythingThePageShowsAndVoicesInOneOutcome) {
    Exercise letters(kind("letters"), setup());
    const std::string asked = letters.item();
    const std::string next = asked == "ب" ? "ت" : "ب";  // two letters: never the same twice
    const Outcome outcome = letters.submit(asked);
    EXPECT_EQ(outcome.verdict, Verdict::right);
    EXPECT_EQ(outcome.cues,
              (std::vector<Cue>{
                  Cue{.clip = PRAISE},
                  Cue{.clip = letter_clip(next), .text = next, .queued = true, .asks = true},
              }));
    EXPECT_EQ(outcome.prompt, next);
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(outcome.counts.answers, 1);
    EXPECT_EQ(outcome.counts.right, 1);
    EXPECT_EQ(outcome.counts.first_try, 1);
    // The outcome already describes the next item: attempt is back at 1 for it, while
    // attempt_history has gained one entry, the tries the finished item took.
    EXPECT_EQ(outcome.counts.attempt, 1);
    EXPECT_EQ(outcome.counts.attempt_history, std::vector<int>{1});
}

TEST_F(ExerciseTest, RetriesCountTheirAttemptsInTheCountsAndTheAnswerLog) {
    // attempt_history gets an entry when an item is answered right, holding the tries it took,
    // while the log has a row per answer. Wrong, wrong, right logs 1, 2, 3 but adds a single 3 to
    // the history. Right, wrong, wrong leaves the history at 1, and attempt says 3 because two
    // tries at the open item are spent.
    struct Case {
        const char* what;
        std::vector<bool> answers;  // right or wrong, in turn
        std::vector<std::int64_t> logged;
        std::vector<int> history;
        int first_try;
        int attempt;  // the try at the current item that comes next
    } cases[] = {
        {"right at once, twice", {true, true}, {1, 1}, {1, 1}, 2, 1},
        {"two retries", {false, false, true}, {1, 2, 3}, {3}, 0, 1},
        {"a retry, then right at once", {false, true, true}, {1, 2, 1}, {2, 1}, 1, 1},
        {"wrong, still on the item", {true, false, false}, {1, 1, 2}, {1}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // setup() would hand out the fixture's generator, whose state moves on from case to case;
        // a new one with a fixed seed keeps the cases independent. It is declared before the
        // exercise so that the pointer stays valid.
        Generator fresh{3};
        exercise::Setup s = setup();
        s.random = &fresh;
        Exercise letters(kind("letters"), std::move(s));
        for (const bool right : c.answers) {
            const std::string asked = letters.item();
            letters.submit(right ? asked : (asked == "ب" ? "ت" : "ب"));
        }
        EXPECT_EQ(attempts(letters.answers()), c.logged);
        EXPECT_EQ(letters.counts().attempt_history, c.history);
        EXPECT_EQ(letters.counts().first_try, c.first_try);
        EXPECT_EQ(letters.counts().attempt, c.attempt);
    }
}

TEST_F(ExerciseTest, EachKindIsARowOfItsComparisonAndWhereItsAnswersGo) {
    struct Case {
        const char* name;
        Comparison comparison;
        std::string_view source;
    } cases[] = {
        {"letters", Comparison::exact, letter_practice::ROUND_SOURCE},
        {"words", Comparison::ignoring_marks, ""},
        {"drill", Comparison::exact, letter_practice::DRILL_SOURCE},
        {"guide", Comparison::exact, letter_practice::GUIDE_SOURCE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kind(c.name).comparison, c.comparison);
        EXPECT_EQ(kind(c.name).answer_source, c.source);
    }
    EXPECT_THROW(kind("sentences"), std::out_of_range);

    // Words: the short vowels are not typed, the feedback is spoken, nothing is logged.
    Exercise words(kind("words"), setup());
    // The list holds the word with its short vowels, and the prompt shows it without them. The
    // marks are dropped from the asked word, not from the typed text, so typing them below is
    // judged wrong.
    EXPECT_EQ(words.prompt(), "كتب");
    const Outcome wrong = words.submit("كَتَبَ");
    EXPECT_EQ(wrong.verdict, Verdict::wrong);
    ASSERT_EQ(wrong.cues.size(), 1u);
    EXPECT_TRUE(wrong.cues[0].clip.empty());
    const std::set<std::string> errors{"خطأ", "جواب خاطئ", "حاول مجددًا"};
    EXPECT_TRUE(errors.contains(wrong.cues[0].text));
    const Outcome right = words.submit("كتب");
    EXPECT_EQ(right.verdict, Verdict::right);
    ASSERT_EQ(right.cues.size(), 2u);
    // The list has one word, so the same word is asked again, spoken with its marks.
    EXPECT_EQ(right.cues[1], (Cue{.text = "كَتَبَ", .queued = false, .asks = true}));
    EXPECT_TRUE(words.answers().answers().empty());
}

TEST_F(ExerciseTest, TheDrillAsksAWrongLetterAgainAndLogsItsAnswers) {
    Exercise drill(kind("drill"), setup());
    const std::string asked = drill.item();
    const std::string other = asked == "ب" ? "ت" : "ب";
    const Outcome wrong = drill.submit(other);
    EXPECT_EQ(wrong.cues,
              (std::vector<Cue>{
                  Cue{.clip = ERROR_CLIP},
                  Cue{.clip = letter_clip(asked), .text = asked, .queued = true, .asks = true},
              }));
    // The switch request between the two answers uses up no try and leaves no log row, so the
    // right answer after it is attempt 2 in a log of two.
    EXPECT_EQ(drill.submit("a").verdict, Verdict::other_language);
    const Outcome right = drill.submit(asked);
    EXPECT_EQ(right.prompt, other);
    EXPECT_EQ(right.cues.front(), (Cue{.clip = PRAISE}));
    const auto& logged = drill.answers().answers();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1].source, "drill");
    EXPECT_EQ(attempts(drill.answers()), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(ExerciseTest, AGuideAssessmentJudgesAnyTextAndEndsAfterItsLastLetter) {
    tutorials::Assessment test("t", "question1.wav", {{"ب.wav", "ب"}, {"ي.wav", "ي"}}, 2);
    // The log and the assessment are passed in by pointer and belong to the test, so both are
    // declared before the exercise that uses them; the answers are read back from `sitting`.
    letter_practice::AnswerLog sitting(letter_practice::GUIDE_SOURCE, 0);
    Exercise guide(kind("guide"),
                   exercise::Setup{.clips = clips, .log = &sitting, .assessment = &test});
    const Cue ya{.clip = letter_clip("ي"), .text = "ي", .queued = true, .asks = true};
    const Cue correct{.clip = "sounds\\correct.wav"};

    // No pool here: a text of no letter is a wrong answer too.
    const Outcome wrong = guide.submit("x");
    EXPECT_EQ(wrong.verdict, Verdict::wrong);
    EXPECT_EQ(wrong.cues,
              (std::vector<Cue>{
                  Cue{.clip = "sounds\\error.wav"},
                  Cue{.clip = letter_clip("ب"), .text = "ب", .queued = true, .asks = true},
              }));
    EXPECT_EQ(guide.submit("ب").cues, (std::vector<Cue>{correct, ya}));
    const Outcome last = guide.submit("ي");
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.cues, std::vector<Cue>{correct});
    // After the last letter a text is ignored and not logged: the log holds 1 and 2 for ب ("x",
    // then right) and 1 for ي.
    EXPECT_EQ(guide.submit("ي").verdict, Verdict::ignored);
    EXPECT_EQ(attempts(sitting), (std::vector<std::int64_t>{1, 2, 1}));
}

TEST_F(ExerciseTest, TheCatalogueIsReadOnceAndAsksThePlayerOnlyAboutWhatItHolds) {
    std::vector<std::string> asked;
    // The catalogue keeps this callback and calls it later from playable(), so `asked`, which it
    // captures by reference, has to outlive the catalogue.
    const auto catalogue = clips::Catalogue::read([&](std::string_view clip) {
        asked.emplace_back(clip);
        return clip.find("ت") == std::string_view::npos;  // ت cannot be decoded
    });
    root.touch(paths::from_utf8("tutorials/characters/arabic/ث.wav"));
    root.touch(paths::from_utf8("tutorials/challenges/true/2.wav"));
    // ت is counted although the player cannot decode it: listing goes by the files found, and
    // decoding is asked about in playable().
    EXPECT_EQ(catalogue->letters(0).size(), 2u);  // read before ث was added
    EXPECT_EQ(catalogue->praise(), std::vector<std::string>{"1.wav"});
    EXPECT_EQ(catalogue->other_letters(0), std::vector<std::string>{"a.wav"});
    EXPECT_EQ(catalogue->letters(1), std::vector<std::string>{"a.wav"});

    struct Case {
        std::string clip;
        bool playable;
        bool player_asked;
    } cases[] = {
        {letter_clip("ب"), true, true},
        {"tutorials/characters/arabic/ب.wav", true, true},
        {letter_clip("ت"), false, true},
        {letter_clip("ث"), false, false},  // not in the tree when it was read
        {"tutorials\\challenges\\false\\9.wav", false, false},
        {"sounds\\correct.wav", true, true},  // not a folder of the catalogue's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        asked.clear();
        EXPECT_EQ(catalogue->playable(c.clip), c.playable);
        EXPECT_EQ(!asked.empty(), c.player_asked);
    }
}

TEST(MenuVoices, AreFoundByTheOptionsCommandNotItsPlace) {
    // The number in a clip's name depends on the menu: "back" is 3 under challenges but 2 under
    // tutorials. A command the menu lacks, or an empty one, gives an empty clip name.
    struct Case {
        const char* menu;
        const char* command;
        std::string clip;
    } cases[] = {
        {"home", "tutorial", "sounds\\menus\\home\\0.wav"},
        {"home", "exit", "sounds\\menus\\home\\3.wav"},
        {"challenges", "drill", "sounds\\menus\\challenges\\2.wav"},
        {"challenges", "back", "sounds\\menus\\challenges\\3.wav"},
        {"tutorials", "back", "sounds\\menus\\tutorials\\2.wav"},
        {"tutorials", "drill", ""},
        {"home", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clips::Catalogue::menu_clip(c.menu, c.command), c.clip) << c.menu << c.command;
}

}  // namespace
}  // namespace zerbavo::exercise
