/*
 * Checks the guide's list of lessons and assessments, then plays such units through the real mixer
 * and looks at what came out. The mixer writes its output to a file; each clip holds one constant
 * sample value, so the values in that file tell which clips sounded, in what order and whether
 * they were cut. Speech goes to a recorder that fills a list. Tests create their clips first, set
 * up the player, drive a lesson or assessment, and wait on the output between steps.
 */
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "adapters/screen_reader.h"
#include "adapters/sound.h"
#include "core/paths.h"
#include "core/tutorials/assessment.h"
#include "core/tutorials/lessons.h"
#include "support/devices.h"
#include "support/environment.h"
#include "support/speech_recorder.h"
#include "support/temp_dir.h"
#include "support/wav.h"

namespace zerbavo {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tutorials::Assessment;
using tutorials::Lesson;
using Heard = std::vector<std::string>;
using test::Segment;

TEST(Curriculum, TheGuideWalksTwentyUnitsAsThePageExpects) {
    const auto units = tutorials::make_lessons();
    // Fatal on a mismatch, because the fixed indexes below reach up to 19.
    ASSERT_EQ(units.size(), 20u);
    // The page starts on a lesson, and after an assessment there is always a lesson to go to.
    EXPECT_TRUE(std::holds_alternative<Lesson>(units.front()));
    EXPECT_TRUE(std::holds_alternative<Lesson>(units.back()));
    // Stopping one short of the end keeps i + 1 in range; the last unit was checked above.
    for (std::size_t i = 0; i + 1 < units.size(); ++i) {
        if (std::holds_alternative<Assessment>(units[i])) {
            EXPECT_TRUE(std::holds_alternative<Lesson>(units[i + 1])) << "unit " << i + 1;
        }
    }

    EXPECT_EQ(tutorials::title_of(units[0]), "الترحيب");
    EXPECT_EQ(tutorials::title_of(units[19]), "النهاية");
    EXPECT_EQ(std::get<Lesson>(units[0]).material,
              (std::vector<std::string>{"tutorials\\level_0\\introduction.wav",
                                        "tutorials\\level_0\\description.wav"}));
    EXPECT_EQ(std::get<Lesson>(units[8]).material.at(1), "tutorials\\level_2\\center row.wav");
    EXPECT_EQ(std::get<Assessment>(units[18]).question, "tutorials\\level_3\\question1.wav");

    // Keyed by unit number counted from 1, so index 10 becomes 11. Joining the answers in order
    // shows both the letters and their sequence in one comparison.
    std::map<int, std::string> letters;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto* assessment = std::get_if<Assessment>(&units[i]);
        if (!assessment) continue;
        EXPECT_EQ(assessment->title, "اكتب الحرف الذي تسمعه");
        for (const auto& item : assessment->items) {
            EXPECT_EQ(item.item, "tutorials\\characters\\arabic\\" + item.answer + ".wav");
            letters[static_cast<int>(i) + 1] += item.answer;
        }
    }
    const std::map<int, std::string> expected{
        {11, "بيسششسيب"}, {13, "تنمككمنت"}, {15, "الط"}, {17, "عق"}, {19, "ور"}};
    EXPECT_EQ(letters, expected);
}

// A resource root of clips, each a constant sample value, with the mixer writing to a file and
// speech caught by a double.
class CurriculumSound : public ::testing::Test {
protected:
    CurriculumSound() {
        // The root has to be fixed before the player is used, so that relative clip paths lead
        // into the temporary folder.
        paths::fix(root.path());
        test::set_disk_audio_output(output());
    }
    // Closes the mixer while the temporary folder and the environment settings still exist, also
    // when a test ended early.
    ~CurriculumSound() override { player.shutdown(); }

    void clip(const std::string& relative, int ms) {
        // The first clip gets 1000, the second 1500, the third 2000. The size is read before the
        // new entry goes in, and the wide steps keep neighbours apart when samples come back
        // slightly off.
        const int value = 1000 + 500 * static_cast<int>(names.size());
        names[value] = relative;
        test::write_wav(root / paths::from_utf8(relative), test::frames_for_ms(ms),
                        static_cast<std::int16_t>(value));
    }

    // The clips heard once they are `expected` and have played out, and the channel has then
    // stayed silent long enough for a further queued clip to start; a clip cut short is marked
    // with "~". Closes the mixer.
    Heard heard(const Heard& expected) {
        until_heard(expected);
        auto quiet_since = std::chrono::steady_clock::now();
        // Bounds the wait, so a channel that never falls silent cannot hang the test.
        const auto give_up = quiet_since + 5s;
        while (std::chrono::steady_clock::now() < give_up &&
               std::chrono::steady_clock::now() - quiet_since < 200ms) {
            // Each moment of sound restarts the 200 ms of silence that are needed to leave the
            // loop.
            if (Mix_Playing(0)) quiet_since = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(5ms);
        }
        // The mixer is closed before the file is read, so the output no longer grows.
        player.shutdown();
        return named(test::sounding(test::read_segments(output())));
    }
    // Until the clips heard are `expected` and have played out, the mixer going on.
    void until_heard(const Heard& expected) {
        test::sounding_until(output(), [&](const std::vector<Segment>& sounded, bool played_out) {
            return played_out && named(sounded) == expected;
        });
    }
    // Until the clip heard last is `relative`, whole or not yet.
    void until_sounding(const std::string& relative) {
        test::sounding_until(output(), [&](const std::vector<Segment>& sounded, bool) {
            const Heard clips = named(sounded);
            return !clips.empty() && (clips.back() == relative || clips.back() == "~" + relative);
        });
    }

    fs::path output() const { return root / "out.raw"; }
    Heard named(const std::vector<Segment>& sounded) {
        Heard clips;
        for (const Segment& segment : sounded) {
            // Finds the clip within 8 of the value. For 1503 the search starts at 1495 and finds
            // 1500; for 1200 it also finds 1500, which is above 1208, so the segment becomes "?".
            auto near = names.lower_bound(segment.value - 8);
            if (near == names.end() || near->first > segment.value + 8) {
                clips.push_back("?");
                continue;
            }
            // Up to 64 missing frames still count as whole; a larger gap marks the clip as cut.
            const bool whole = segment.frames + 64 >= frames_of(near->second);
            clips.push_back((whole ? "" : "~") + near->second);
        }
        return clips;
    }

    long long frames_of(const std::string& relative) {
        // Takes off a 44-byte header and counts two bytes a frame: 1044 bytes make 500 frames.
        return (static_cast<long long>(fs::file_size(root / paths::from_utf8(relative))) - 44) / 2;
    }

    test::TempDir root;
    // Both variables are declared before the devices, so they are in place when these are built
    // and are restored after these are gone.
    test::ScopedEnvironment driver{"SDL_AUDIODRIVER", "disk"};
    test::ScopedEnvironment disk_file{"SDL_DISKAUDIOFILE", std::nullopt};
    std::map<int, std::string> names;
    // Declared before the devices, whose recorder keeps a pointer to it.
    std::vector<std::string> spoken;
    test::Devices devices{std::make_unique<test::SpeechRecorder>(&spoken)};
    sound::Player& player = *devices.player;
};

TEST_F(CurriculumSound, LessonPlaysItsPartsInOrderAndIsDonePastTheLast) {
    // Long enough to be still playing when the lesson moves on; the other two are short to keep
    // the test quick.
    clip("tutorials/level_2/a.wav", 300);
    clip("tutorials/level_2/b.wav", 60);
    clip("tutorials/level_2/c d.wav", 60);
    ASSERT_TRUE(player.setup());
    Lesson lesson("t", {"a.wav", "b.wav", "c d.wav"}, 2);
    lesson.teach();
    until_sounding("tutorials/level_2/a.wav");
    lesson.next();  // cuts the first part
    // Waits until the second part has played out, so the next step follows it and does not cut it.
    until_heard({"~tutorials/level_2/a.wav", "tutorials/level_2/b.wav"});
    lesson.next();
    const Heard parts{"~tutorials/level_2/a.wav", "tutorials/level_2/b.wav",
                      "tutorials/level_2/c d.wav"};
    until_heard(parts);
    // Playing the last part out does not finish the lesson; it takes one more step.
    EXPECT_FALSE(lesson.done);
    lesson.next();  // past the last part: silent
    EXPECT_TRUE(lesson.done);
    // The position is back at the start, ready for another round.
    EXPECT_EQ(lesson.part, 0);
    EXPECT_EQ(heard(parts), parts);
}

TEST_F(CurriculumSound, OneClipLessonIsDoneAtOnceAndTeachCanWaitItsTurn) {
    clip("sounds/correct.wav", 80);
    clip("tutorials/level_4/end.wav", 60);
    ASSERT_TRUE(player.setup());
    Lesson lesson("t", "end.wav", 4);
    // There is no second part to go to, so the first step finishes the lesson, and no clip sounds
    // for it.
    lesson.next();
    EXPECT_TRUE(lesson.done);
    player.play("sounds/correct.wav");
    // Called while the first sound is playing; both clips have to be heard whole, in this order.
    lesson.teach(true, true);  // behind the sound, not cutting it
    const Heard both{"sounds/correct.wav", "tutorials/level_4/end.wav"};
    EXPECT_EQ(heard(both), both);
}

const std::string QUESTION = "tutorials/level_2/question1.wav";
const std::string CORRECT = "sounds/correct.wav";
const std::string ERROR = "sounds/error.wav";
const std::string BA = "tutorials/characters/arabic/ب.wav";
const std::string YA = "tutorials/characters/arabic/ي.wav";

TEST_F(CurriculumSound, AssessmentRepeatsALetterUntilItIsTypedExactly) {
    clip(QUESTION, 200);
    clip(CORRECT, 60);
    clip(ERROR, 60);
    clip(BA, 60);
    clip(YA, 60);
    ASSERT_TRUE(player.setup());
    // Each item pairs a clip file with the answer that is accepted. The level, 2, picks the folder
    // of the question, while the letters come from the Arabic characters folder.
    Assessment test("t", "question1.wav", {{"ب.wav", "ب"}, {"ي.wav", "ي"}}, 2);
    test.ask_main();
    // The letter waits behind the question, as both are expected whole.
    test.ask_item(true);
    Heard expected{QUESTION, BA};
    until_heard(expected);
    // Wrong: another letter, the letter twice, the letter with a space.
    for (const char* wrong : {"ي", "بب", "ب "}) {
        test.answer(wrong);
        // Every wrong answer brings the error sound and the same letter again, and the list keeps
        // growing because the output file holds everything since the start.
        expected.insert(expected.end(), {ERROR, BA});
        until_heard(expected);
    }
    EXPECT_EQ(test.item, 0);
    test.answer("ب");
    expected.insert(expected.end(), {CORRECT, YA});
    until_heard(expected);
    EXPECT_EQ(test.item, 1);
    test.answer("ي");  // the last: the correct sound and nothing after it
    EXPECT_TRUE(test.done);
    // Finishing also puts the position back to the first item.
    EXPECT_EQ(test.item, 0);
    expected.push_back(CORRECT);
    EXPECT_EQ(heard(expected), expected);
    // Every letter had a clip that sounds, so the screen reader was not needed.
    EXPECT_TRUE(spoken.empty());
}

TEST_F(CurriculumSound, AnAnswerDuringTheQuestionDropsTheQueuedLetter) {
    // Long, so that the answer arrives while the question is still sounding.
    clip(QUESTION, 400);
    clip(CORRECT, 60);
    clip(BA, 60);
    clip(YA, 60);
    ASSERT_TRUE(player.setup());
    Assessment test("t", "question1.wav", {{"ب.wav", "ب"}, {"ي.wav", "ي"}}, 2);
    test.ask_main();
    test.ask_item(true);
    until_sounding(QUESTION);
    test.answer("ب");
    // The question is cut and ب, still waiting in the queue, is never heard; the next letter
    // follows the correct sound.
    const Heard expected{"~" + QUESTION, CORRECT, YA};
    EXPECT_EQ(heard(expected), expected);
}

TEST_F(CurriculumSound, ALetterWhoseClipCannotSoundIsSpoken) {
    clip(QUESTION, 100);
    clip(CORRECT, 60);
    std::ofstream(root / paths::from_utf8(YA)) << "not a wave file";  // ب has no clip at all
    ASSERT_TRUE(player.setup());
    Assessment test("t", "question1.wav", {{"ب.wav", "ب"}, {"ي.wav", "ي"}}, 2);
    test.ask_main();
    test.ask_item(true);
    // Speech does not wait for the question: the letter is recorded as soon as it is asked.
    EXPECT_EQ(spoken, (std::vector<std::string>{"ب"}));
    // Lets the question finish, so the answer below does not cut it.
    until_heard({QUESTION});
    test.answer("ب");
    EXPECT_EQ(spoken, (std::vector<std::string>{"ب", "ي"}));
    // The wanted letter is ي by now. This root has no error clip, so the mistake adds nothing to
    // the sounds expected below.
    test.answer("ب");  // wrong: the same letter again
    EXPECT_EQ(spoken, (std::vector<std::string>{"ب", "ي", "ي"}));
    const Heard expected{QUESTION, CORRECT};
    EXPECT_EQ(heard(expected), expected);
}

}  // namespace
}  // namespace zerbavo
