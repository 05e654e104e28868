#include "adapters/sound.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>
#include <vector>

#include "core/paths.h"
#include "core/voice_over.h"
#include "support/environment.h"
#include "support/temp_dir.h"
#include "support/wav.h"

namespace zerbavo {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::frames_for_ms;
using test::Segment;

// Each clip is one constant sample value, so the output tells which clip was heard and for how
// long.
struct Clip {
    const char* file;
    std::int16_t value;
    int frames;
};
const Clip A{"sounds/a.wav", 1000, frames_for_ms(150)};
const Clip B{"sounds/b.wav", 2000, frames_for_ms(60)};
const Clip C{"sounds/c.wav", 3000, frames_for_ms(60)};
const Clip CLOCK{"tutorials/challenges/clock.wav", 100, frames_for_ms(50)};
const Clip HOME_2{"sounds/menus/home/2.wav", 500, frames_for_ms(40)};
const Clip PROMPT{"sounds/menus/challenge_config_dialog/prompt.wav", 600, frames_for_ms(40)};
// The spec'd bound between a clip's end and its queued follower, in frames.
constexpr long long QUEUE_GAP = frames_for_ms(100);

// A resource root with the clips, and the mixer writing to a file through SDL's disk driver.
class SoundPlayer : public ::testing::Test {
protected:
    SoundPlayer() {
        paths::fix(root.path());
        for (const Clip& clip : {A, B, C, CLOCK, HOME_2, PROMPT})
            test::write_wav(root / clip.file, clip.frames, clip.value);
        std::ofstream(root / "sounds/bad.wav") << "not a wave file";
    }
    ~SoundPlayer() override { player.shutdown(); }

    void start_capture() {
        output = root / ("out" + std::to_string(captures++) + ".raw");
        test::set_disk_audio_output(output);
        ASSERT_TRUE(player.setup());
    }

    // Waits until the channel has been silent long enough for any queued clip to have started,
    // closes the mixer and returns what was heard.
    std::vector<Segment> heard() {
        auto quiet_since = std::chrono::steady_clock::now();
        const auto give_up = quiet_since + 5s;
        while (std::chrono::steady_clock::now() < give_up &&
               std::chrono::steady_clock::now() - quiet_since < 150ms) {
            if (Mix_Playing(0)) quiet_since = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(5ms);
        }
        player.shutdown();
        return test::sounding(test::read_segments(output));
    }

    // The same, once the clips of these values have sounded in this order and played out.
    std::vector<Segment> heard(const std::vector<std::int16_t>& expected) {
        until_heard(expected);
        return heard();
    }
    // Until the clip of this value sounds, the mixer going on.
    void until_sounding(const Clip& clip) {
        test::sounding_until(output, [&](const std::vector<Segment>& sounded, bool) {
            return !sounded.empty() && sounded.back().value == clip.value;
        });
    }
    // Until the clips of these values have sounded in this order and played out.
    void until_heard(const std::vector<std::int16_t>& values) {
        test::sounding_until(output, [&](const std::vector<Segment>& sounded, bool played_out) {
            return played_out &&
                   std::equal(sounded.begin(), sounded.end(), values.begin(), values.end(),
                              [](const Segment& s, std::int16_t v) { return s.value == v; });
        });
    }

    test::TempDir root;
    test::ScopedEnvironment driver{"SDL_AUDIODRIVER", "disk"};
    test::ScopedEnvironment disk_file{"SDL_DISKAUDIOFILE", std::nullopt};
    fs::path output;
    int captures = 0;
    sound::Player player{std::make_shared<voice_over::State>()};
};

std::string describe(const std::vector<Segment>& segments) {
    std::string text;
    for (const Segment& s : segments)
        text += std::to_string(s.value) + "x" + std::to_string(s.frames) + "@" +
                std::to_string(s.start) + " ";
    return text;
}

enum class Act {
    Play,
    PlayKeep,
    Queue,
    PlayMissing,
    PlayBad,
    VoiceOverMissing,
    StopSounds,
    StopWaiting,
    StopAll,
    Sounding  // until the clip played last is heard
};
struct Step {
    Act act;
    const Clip* clip = nullptr;
};
struct Expect {
    const Clip* clip;
    bool whole;  // heard to its end, or cut short
};
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Expect> heard;
};

TEST_F(SoundPlayer, OneClipAtATimeAndOnlyTheNewestQueuedClipPlays) {
    // Clips are named with both separators and as an absolute path, as callers do.
    const auto name = [&](const Clip* clip) -> std::string {
        if (clip == &A) return "sounds\\a.wav";
        if (clip == &B) return "sounds/b.wav";
        return (root / clip->file).string();
    };
    const Step sounding{Act::Sounding};
    const Case cases[] = {
        {"play cuts the clip that plays",
         {{Act::Play, &A}, sounding, {Act::Play, &B}},
         {{&A, false}, {&B, true}}},
        {"play without stop cuts it too",
         {{Act::PlayKeep, &A}, sounding, {Act::PlayKeep, &B}},
         {{&A, false}, {&B, true}}},
        {"queued clip follows", {{Act::Play, &A}, {Act::Queue, &B}}, {{&A, true}, {&B, true}}},
        {"only the newest queued clip plays",
         {{Act::Play, &A}, {Act::Queue, &B}, {Act::Queue, &C}},
         {{&A, true}, {&C, true}}},
        {"play cancels the queue",
         {{Act::Play, &A}, {Act::Queue, &B}, sounding, {Act::Play, &C}},
         {{&A, false}, {&C, true}}},
        {"play of a missing file cancels the queue",
         {{Act::Play, &A}, {Act::Queue, &B}, {Act::PlayMissing}},
         {{&A, true}}},
        {"an unreadable clip cuts nothing",
         {{Act::Play, &A}, sounding, {Act::PlayBad}},
         {{&A, true}}},
        {"missing voice-over keeps the queue",
         {{Act::Play, &A}, {Act::Queue, &B}, {Act::VoiceOverMissing}},
         {{&A, true}, {&B, true}}},
        {"stop_sounds lets the queued clip start",
         {{Act::Play, &A}, {Act::Queue, &B}, sounding, {Act::StopSounds}},
         {{&A, false}, {&B, true}}},
        {"stop_waiting drops the queued clip",
         {{Act::Play, &A}, {Act::Queue, &B}, {Act::StopWaiting}},
         {{&A, true}}},
        {"stop_all silences and drops",
         {{Act::Play, &A}, {Act::Queue, &B}, sounding, {Act::StopAll}},
         {{&A, false}}},
        {"queued while idle starts at once", {{Act::Queue, &B}}, {{&B, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_capture();
        const Clip* played = nullptr;
        for (const Step& step : c.steps) {
            switch (step.act) {
                case Act::Play:
                    EXPECT_TRUE(player.play(name(step.clip)));
                    played = step.clip;
                    break;
                case Act::PlayKeep:
                    EXPECT_TRUE(player.play(name(step.clip), false));
                    played = step.clip;
                    break;
                case Act::Queue:
                    EXPECT_TRUE(player.play_wait(name(step.clip)));
                    break;
                case Act::PlayMissing:
                    EXPECT_FALSE(player.play("sounds\\missing.wav"));
                    break;
                case Act::PlayBad:
                    EXPECT_FALSE(player.play("sounds\\bad.wav"));
                    break;
                case Act::VoiceOverMissing:
                    EXPECT_FALSE(player.play_item("home", 9));
                    break;
                case Act::StopSounds:
                    player.stop_sounds();
                    break;
                case Act::StopWaiting:
                    player.stop_waiting();
                    break;
                case Act::StopAll:
                    player.stop_all();
                    break;
                case Act::Sounding:
                    until_sounding(*played);
                    break;
            }
        }
        std::vector<std::int16_t> expected;
        for (const Expect& e : c.heard) expected.push_back(e.clip->value);
        const std::vector<Segment> segments = heard(expected);
        ASSERT_EQ(segments.size(), c.heard.size()) << describe(segments);
        for (size_t i = 0; i < segments.size(); ++i) {
            const Expect& expect = c.heard[i];
            EXPECT_EQ(segments[i].value, expect.clip->value) << describe(segments);
            if (expect.whole)
                EXPECT_EQ(segments[i].frames, expect.clip->frames) << describe(segments);
            else
                EXPECT_LT(segments[i].frames, expect.clip->frames) << describe(segments);
            if (i > 0) {
                EXPECT_LE(segments[i].start - (segments[i - 1].start + segments[i - 1].frames),
                          QUEUE_GAP)
                    << describe(segments);
            }
        }
    }
}

TEST_F(SoundPlayer, WaitingStaysSetAfterTheQueuedClipStarted) {
    start_capture();
    player.play("sounds\\a.wav");
    player.play_wait("sounds\\b.wav");
    EXPECT_TRUE(player.waiting());
    until_heard({A.value, B.value});
    EXPECT_TRUE(player.waiting());
    player.play("sounds\\c.wav");
    EXPECT_FALSE(player.waiting());
    const auto segments = heard({A.value, B.value, C.value});
    ASSERT_EQ(segments.size(), 3u) << describe(segments);
    EXPECT_EQ(segments[1].value, B.value);
    EXPECT_EQ(segments[2].value, C.value);
}

// What is still to be heard counts, a queued clip not started yet included: nothing reads as
// silent between a clip and the one queued behind it. A queued clip that cannot be decoded
// holds nothing up.
TEST_F(SoundPlayer, PlayingLastsUntilTheQueuedClipHasPlayed) {
    start_capture();
    long long silent_at = 0;
    for (const char* queued : {"sounds\\b.wav", "sounds\\bad.wav"}) {
        SCOPED_TRACE(queued);
        player.play("sounds\\a.wav");
        player.play_wait(queued);
        const auto give_up = std::chrono::steady_clock::now() + 5s;
        while (player.playing() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(1ms);
        EXPECT_FALSE(player.playing());
        if (silent_at == 0) silent_at = test::raw_frames(output);
    }
    const auto segments = heard({A.value, B.value, A.value});
    ASSERT_EQ(segments.size(), 3u) << describe(segments);
    // The queued clip had started, and was written out, before the player told of silence.
    EXPECT_LT(segments[1].start, silent_at) << describe(segments);
}

// The program opens the output on a thread while it builds its window: what it plays first
// waits for that, and nothing of it is lost.
TEST_F(SoundPlayer, WhatPlaysFirstWaitsForASetUpOnItsOwnThread) {
    output = root / "started.raw";
    test::set_disk_audio_output(output);
    player.start_setup(A.file);
    EXPECT_TRUE(player.play("sounds\\a.wav"));
    EXPECT_TRUE(player.play_wait("sounds\\b.wav"));
    const auto segments = heard({A.value, B.value});
    ASSERT_EQ(segments.size(), 2u) << describe(segments);
    EXPECT_EQ(segments[0].value, A.value);
    EXPECT_EQ(segments[0].frames, A.frames);
    EXPECT_EQ(segments[1].value, B.value);
}

// The program is heard as soon as the output is open, before anything asks for its clip.
TEST_F(SoundPlayer, TheSetUpPlaysItsClipAtOnce) {
    output = root / "started.raw";
    test::set_disk_audio_output(output);
    player.start_setup(A.file);
    const auto segments = heard({A.value});
    ASSERT_EQ(segments.size(), 1u) << describe(segments);
    EXPECT_EQ(segments[0].frames, A.frames);
}

TEST_F(SoundPlayer, VoiceOversByMenuAndItem) {
    start_capture();
    EXPECT_TRUE(player.play_item("home", 2));
    EXPECT_TRUE(player.play_item("challenge_config_dialog", "prompt", true));
    const auto segments = heard({HOME_2.value, PROMPT.value});
    ASSERT_EQ(segments.size(), 2u) << describe(segments);
    EXPECT_EQ(segments[0].value, HOME_2.value);
    EXPECT_EQ(segments[0].frames, HOME_2.frames);
    EXPECT_EQ(segments[1].value, PROMPT.value);
    EXPECT_EQ(segments[1].frames, PROMPT.frames);
}

TEST_F(SoundPlayer, MusicLoopsAlongsideTheChannelUntilStopped) {
    start_capture();
    player.loop_music(paths::resource_path(CLOCK.file));
    EXPECT_TRUE(player.music_busy());
    until_sounding(CLOCK);
    player.play("sounds\\a.wav");
    // A ends, the clock goes on past its own length.
    test::sounding_until(output, [](const std::vector<Segment>& sounded, bool) {
        return sounded.size() == 3 && sounded[2].frames > CLOCK.frames;
    });
    EXPECT_TRUE(player.music_busy());
    player.stop_music();
    EXPECT_FALSE(player.music_busy());
    const auto segments = heard();
    ASSERT_EQ(segments.size(), 3u) << describe(segments);
    EXPECT_EQ(segments[0].value, CLOCK.value);
    EXPECT_EQ(segments[1].value, CLOCK.value + A.value);  // both sound together
    EXPECT_EQ(segments[1].frames, A.frames);
    EXPECT_EQ(segments[2].value, CLOCK.value);
    EXPECT_GT(segments[2].frames, CLOCK.frames);  // looped past its own length
}

TEST_F(SoundPlayer, StopAllSilencesClipQueueAndMusic) {
    start_capture();
    player.loop_music(paths::resource_path(CLOCK.file));
    player.play("sounds\\a.wav");
    player.play_wait("sounds\\b.wav");
    test::sounding_until(output, [](const std::vector<Segment>& sounded, bool) {
        return !sounded.empty() && sounded.back().value == CLOCK.value + A.value;
    });
    player.stop_all();
    EXPECT_FALSE(player.music_busy());
    EXPECT_FALSE(player.waiting());
    // Past A's end, B would have started within this; had it started later, the end of the
    // test would still hear it.
    std::this_thread::sleep_for(250ms);
    const auto segments = heard();
    for (const Segment& segment : segments) EXPECT_NE(segment.value, B.value) << describe(segments);
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.back().value, CLOCK.value + A.value);
}

TEST_F(SoundPlayer, PlayToEndReturnsOnceTheClipHasEnded) {
    start_capture();
    player.play_to_end("tutorials/missing.wav");  // returns at once
    player.stop_all();
    player.play_to_end(root / A.file);
    EXPECT_EQ(Mix_Playing(0), 0);
    const auto segments = heard();
    ASSERT_EQ(segments.size(), 1u) << describe(segments);
    EXPECT_EQ(segments[0].frames, A.frames);
}

TEST_F(SoundPlayer, ShutdownWithQueuedClipsLeavesNothingForTheNextSession) {
    start_capture();
    player.play("sounds\\a.wav");
    for (int i = 0; i < 4; ++i) player.play_wait("sounds\\b.wav");
    player.shutdown();
    start_capture();
    std::this_thread::sleep_for(250ms);
    EXPECT_TRUE(heard().empty());
}

TEST_F(SoundPlayer, AQueuedClipThatCannotBeDecodedIsSilentAndLeavesNothingBehind) {
    // Decoded on the waiter thread; under ASan a leak of what SDL kept for it shows at exit.
    start_capture();
    player.play("sounds\\a.wav");
    EXPECT_TRUE(player.play_wait("sounds\\bad.wav"));
    const auto segments = heard({A.value});
    ASSERT_EQ(segments.size(), 1u) << describe(segments);
    EXPECT_EQ(segments[0].value, A.value);
    EXPECT_EQ(segments[0].frames, A.frames);
}

TEST_F(SoundPlayer, KeptClipsFollowTheirFiles) {
    start_capture();
    const std::string a = "sounds\\a.wav";
    EXPECT_TRUE(player.play(a));
    until_heard({A.value});
    EXPECT_TRUE(player.play(a));  // again, from memory
    until_heard({A.value, A.value});
    // A file rewritten since is heard as it is now, and a broken one not at all.
    test::write_wav(root / A.file, B.frames, C.value);
    EXPECT_TRUE(player.play(a));
    until_heard({A.value, A.value, C.value});
    std::ofstream(root / A.file, std::ios::trunc) << "no longer a wave file";
    EXPECT_FALSE(player.playable(a));
    EXPECT_FALSE(player.play(a));
    const auto segments = heard({A.value, A.value, C.value});
    ASSERT_EQ(segments.size(), 3u) << describe(segments);
    EXPECT_EQ(segments[0].value, A.value);
    EXPECT_EQ(segments[1].value, A.value);
    EXPECT_EQ(segments[1].frames, A.frames);
    EXPECT_EQ(segments[2].value, C.value);
    EXPECT_EQ(segments[2].frames, B.frames);
}

TEST_F(SoundPlayer, DroppingAKeptClipNeverCutsItWhilePlaying) {
    // Room for about one clip: decoding the queued one pushes the playing one out of memory.
    player.set_cache_limit(30000);
    start_capture();
    player.play("sounds\\a.wav");
    player.play_wait("sounds\\b.wav");
    const auto segments = heard({A.value, B.value});
    player.set_cache_limit(64 << 20);
    ASSERT_EQ(segments.size(), 2u) << describe(segments);
    EXPECT_EQ(segments[0].frames, A.frames);
    EXPECT_EQ(segments[1].value, B.value);
    EXPECT_EQ(segments[1].frames, B.frames);
}

TEST_F(SoundPlayer, PlayableTellsWhetherAClipCanBeHeard) {
    start_capture();
    EXPECT_TRUE(player.playable("sounds\\a.wav"));
    EXPECT_FALSE(player.playable("sounds\\bad.wav"));
    EXPECT_FALSE(player.playable("sounds\\missing.wav"));
    EXPECT_TRUE(heard().empty());  // asking plays nothing
}

TEST(SoundWithoutSetup, EveryOperationIsASilentNoOp) {
    sound::Player player(std::make_shared<voice_over::State>());
    test::TempDir root;
    paths::fix(root.path());
    test::write_wav(root / A.file, A.frames, A.value);
    player.shutdown();
    EXPECT_FALSE(player.play("sounds\\a.wav"));
    EXPECT_FALSE(player.play_wait("sounds\\a.wav"));
    EXPECT_FALSE(player.play_item("home", 0, true));
    player.loop_music(root / A.file);
    EXPECT_FALSE(player.music_busy());
    player.stop_music();
    player.stop_sounds();
    player.stop_waiting();
    player.stop_all();
    player.play_to_end(root / A.file);
}

TEST(SoundSetup, FallsBackToSilenceWhenTheDriverCannotOpen) {
    sound::Player player(std::make_shared<voice_over::State>());
    test::TempDir root;
    paths::fix(root.path());
    test::write_wav(root / A.file, A.frames, A.value);
    test::ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
    ASSERT_TRUE(player.setup());
    EXPECT_TRUE(player.play("sounds\\a.wav"));
    player.shutdown();
}

#ifndef _WIN32
TEST(SoundSetup, LeavesTheTerminationSignalsToTheProgram) {
    sound::Player player(std::make_shared<voice_over::State>());
    // Otherwise SDL turns SIGTERM into an event nobody reads, and logout cannot end the program.
    test::TempDir root;
    paths::fix(root.path());
    ASSERT_TRUE(player.setup());
    for (int signal_number : {SIGTERM, SIGINT}) {
        struct sigaction current {};
        ASSERT_EQ(sigaction(signal_number, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << "signal " << signal_number;
    }
    player.shutdown();
}
#endif

}  // namespace
}  // namespace zerbavo
