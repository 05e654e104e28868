// How quickly the sound player is heard, read from SDL's disk driver output: the time from
// `play` to the clip's first sample, and the gap between a clip's end and its queued follower.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "adapters/sound.h"
#include "core/paths.h"
#include "core/voice_over.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "support/wav.h"

namespace {

using namespace std::chrono_literals;
using namespace zerbavo;

void print(const char* what, std::vector<long long> frames) {
    std::sort(frames.begin(), frames.end());
    const auto ms = [](long long f) { return 1000.0 * static_cast<double>(f) / test::SAMPLE_RATE; };
    std::printf("%-34s n=%zu  min %6.2f ms  median %6.2f ms  p90 %6.2f ms  max %6.2f ms\n", what,
                frames.size(), ms(frames.front()), ms(frames[frames.size() / 2]),
                ms(frames[frames.size() * 9 / 10]), ms(frames.back()));
}

}  // namespace

int main(int argc, char** argv) {
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    test::TempDir root;
    paths::fix(root.path());
    // Clips of several lengths end at different points of a mixer chunk.
    const int LENGTHS = 5;
    for (int k = 0; k < LENGTHS; ++k)
        test::write_wav(root / ("sounds/a" + std::to_string(k) + ".wav"),
                        test::frames_for_ms(30) + k * 101, 1000);
    test::write_wav(root / "sounds/b.wav", test::frames_for_ms(20), 2000);
    const auto output = root / "out.raw";
    platform::set_environment("SDL_AUDIODRIVER", "disk");
    platform::set_environment("SDL_DISKAUDIOFILE", output.string());
    sound::Player player(std::make_shared<voice_over::State>());
    if (!player.setup()) {
        std::fprintf(stderr, "the mixer did not open\n");
        return 1;
    }

    // The driver writes through a stdio buffer, so the file grows in steps of several chunks. Right
    // after a step the file holds everything mixed so far; from there the output runs in real time,
    // which tells the output position at the moment of the call.
    using Clock = std::chrono::steady_clock;
    std::vector<long long> called_at;
    for (int i = 0; i < trials; ++i) {
        std::this_thread::sleep_for(40ms);
        const long long before = test::raw_frames(output);
        long long stepped = before;
        while (stepped == before) stepped = test::raw_frames(output);
        const auto step_time = Clock::now();
        std::this_thread::sleep_for(
            std::chrono::microseconds(((i * 7919) % 23) * 1000));  // vary the phase
        const auto call_time = Clock::now();
        const double elapsed = std::chrono::duration<double>(call_time - step_time).count();
        called_at.push_back(stepped + static_cast<long long>(elapsed * test::SAMPLE_RATE));
        player.play("sounds\\a" + std::to_string(i % LENGTHS) + ".wav");
        player.play_wait("sounds\\b.wav");
        std::this_thread::sleep_for(80ms);
    }
    std::this_thread::sleep_for(100ms);
    player.shutdown();

    const auto heard = test::sounding(test::read_segments(output));
    if (heard.size() != 2 * called_at.size()) {
        std::fprintf(stderr, "expected %zu clips, heard %zu\n", 2 * called_at.size(), heard.size());
        return 1;
    }
    std::vector<long long> start_latency, queue_gap;
    for (size_t i = 0; i < called_at.size(); ++i) {
        const auto& a = heard[2 * i];
        const auto& b = heard[2 * i + 1];
        start_latency.push_back(a.start - called_at[i]);
        queue_gap.push_back(b.start - (a.start + a.frames));
    }
    std::printf("mixer chunk: 512 frames (%.2f ms at %d Hz)\n", 512000.0 / test::SAMPLE_RATE,
                test::SAMPLE_RATE);
    print("play -> first sample", start_latency);
    print("clip end -> queued clip start", queue_gap);
    return 0;
}
