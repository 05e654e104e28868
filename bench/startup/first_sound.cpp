// Time to first sound: for a blind user the program has started when it is heard. The installed
// program and a bare SDL_mixer program playing the same start-up clip are started in turn, each
// with SDL's disk driver writing to a file of its own, and timed from process start to the
// moment the first sample that is not silence reaches that file.
//
//   bench_first_sound <installed zerbavo> [rounds]     (needs a display: xvfb-run -a)

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Quieter than this is the silence (and dither) before the clip.
constexpr int SILENCE = 64;

// Starts `argv` and returns the milliseconds from its start to its first audible sample; -1
// when nothing is heard within ten seconds.
double first_sound_ms(const std::vector<std::string>& argv, const fs::path& output) {
    fs::remove(output);
    const auto started = Clock::now();
    zerbavo::test::ChildProcess child(
        argv, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", output.string()}}, "/dev/null");
    const auto give_up = started + std::chrono::seconds(10);
    std::ifstream file;
    std::vector<char> buffer(1 << 16);
    std::size_t carried = 0;  // a byte of a sample split across reads
    char pending = 0;
    while (Clock::now() < give_up) {
        if (!file.is_open()) {
            file.open(output, std::ios::binary);
            if (!file.is_open()) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
        }
        file.clear();
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::size_t got = static_cast<std::size_t>(file.gcount());
        std::size_t i = 0;
        if (carried && got) {
            const auto sample = static_cast<std::int16_t>(
                static_cast<std::uint8_t>(pending) | (static_cast<std::uint8_t>(buffer[0]) << 8));
            if (std::abs(sample) > SILENCE)
                return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            carried = 0;
            i = 1;
        }
        for (; i + 1 < got; i += 2) {
            std::int16_t sample;
            std::memcpy(&sample, buffer.data() + i, 2);
            if (std::abs(sample) > SILENCE)
                return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        }
        if (i < got) {
            pending = buffer[i];
            carried = 1;
        }
        if (got == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <installed zerbavo> [rounds]\n", argv[0]);
        return 2;
    }
    const fs::path program = fs::absolute(argv[1]);
    const fs::path clip = program.parent_path() / "sounds" / "startup.wav";
    const std::string floor = (fs::path(argv[0]).parent_path() / "bench_startup_sdl_floor").string();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    if (!fs::exists(clip)) {
        std::fprintf(stderr, "no start-up clip at %s\n", clip.string().c_str());
        return 2;
    }
    zerbavo::test::TempDir temp;
    const fs::path output = temp.path() / "out.raw";
    const std::vector<std::string> app{program.string()}, bare{floor, clip.string()};
    // One of each first, unmeasured: the page cache then holds them all.
    first_sound_ms(app, output);
    first_sound_ms(bare, output);
    std::vector<double> app_ms, bare_ms;
    for (int i = 0; i < rounds; ++i) {
        const double a = first_sound_ms(app, output);
        const double b = first_sound_ms(bare, output);
        std::printf("round %d: program %.1f ms, bare SDL_mixer %.1f ms\n", i + 1, a, b);
        app_ms.push_back(a);
        bare_ms.push_back(b);
    }
    const double a = median(app_ms), b = median(bare_ms);
    std::printf(
        "start to first sound, median of %d: program %.1f ms, bare SDL_mixer %.1f ms, ratio %.2f "
        "(goal 1.3)\n",
        rounds, a, b, a / b);
    return 0;
}
