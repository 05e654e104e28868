// What a long clip costs the GUI thread: the time `play` takes for a clip played the first time
// and again, and the longest the player keeps the GUI thread waiting while a queued long clip is
// made ready behind a short one. Arguments: the long clip's length in seconds (default 600, a
// ten-minute file), then a second, shorter length that fits the player's cache (default 120).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "adapters/sound.h"
#include "core/paths.h"
#include "core/voice_over.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "support/wav.h"

namespace {

using namespace std::chrono_literals;
using namespace zerbavo;
using Clock = std::chrono::steady_clock;

// The clips of the resource tree are mono at 22050 Hz, as the voice writes them.
constexpr int LONG_RATE = 22050;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double timed_play(sound::Player& player, const std::string& clip) {
    const auto start = Clock::now();
    player.play(clip);
    return ms_since(start);
}

// The GUI thread keeps calling the player (as the round's timer does) while a short clip plays
// and the long one waits behind it; returns the longest single call.
double longest_call_while_queued(sound::Player& player, const std::string& clip) {
    player.play("sounds\\short.wav");
    player.play_wait(clip);
    double longest = 0;
    const auto until = Clock::now() + 3s;
    while (Clock::now() < until) {
        const auto start = Clock::now();
        player.music_busy();
        longest = std::max(longest, ms_since(start));
        std::this_thread::sleep_for(5ms);
    }
    player.stop_all();
    return longest;
}

}  // namespace

int main(int argc, char** argv) {
    const int long_seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    const int cached_seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 120;
    test::TempDir root;
    paths::fix(root.path());
    test::write_wav(root / "sounds/short.wav", test::frames_for_ms(50), 1000);
    test::write_wav(root / "sounds/long.wav", LONG_RATE * long_seconds, 2000, LONG_RATE);
    test::write_wav(root / "sounds/medium.wav", LONG_RATE * cached_seconds, 3000, LONG_RATE);
    platform::set_environment("SDL_AUDIODRIVER", "dummy");
    sound::Player player(std::make_shared<voice_over::State>());
    if (!player.setup()) {
        std::fprintf(stderr, "the mixer did not open\n");
        return 1;
    }
    for (const auto& [name, seconds] :
         {std::pair{"long", long_seconds}, {"medium", cached_seconds}}) {
        const std::string clip = std::string("sounds\\") + name + ".wav";
        std::printf("%d s clip (mono %d Hz)\n", seconds, LONG_RATE);
        std::printf("  play, first time:                  %8.1f ms\n", timed_play(player, clip));
        std::printf("  play, again:                       %8.1f ms\n", timed_play(player, clip));
        player.stop_all();
        std::printf("  longest player call while queued:  %8.1f ms\n",
                    longest_call_while_queued(player, clip));
    }
    player.shutdown();
    return 0;
}
