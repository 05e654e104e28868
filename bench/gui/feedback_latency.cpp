// How long a right letter takes to be heard: from the key's text reaching the answer field of a
// running letters round to the praise clip's first sample in the mixer's output (SDL's disk
// driver paces the mixer in real time). Run it with a display (Xvfb).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <SDL_mixer.h>
#include <wx/app.h>
#include <wx/init.h>

#include "adapters/sound.h"
#include "core/config.h"
#include "core/database/database.h"
#include "core/paths.h"
#include "gui/app.h"
#include "gui/challenge_page.h"
#include "gui/main_gui.h"
#include "gui/services.h"
#include "gui/text.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "support/wav.h"

namespace {

using Clock = std::chrono::steady_clock;
using zerbavo::test::frames_for_ms;
constexpr std::int16_t PRAISE = 3000;
constexpr int CHANNELS = 2;
constexpr int CHUNK_FRAMES = 512;  // the player's mixer chunk

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void pump(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        wxYield();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Watches what the mixer hands the audio driver, chunk by chunk, on the audio thread. The disk
// driver's file lags behind it by its stdio buffer (two chunks here), so the file itself cannot
// say when a sample was mixed.
struct MixWatch {
    std::atomic<long long> mixed_frames{0};
    std::atomic<bool> armed{false};
    std::atomic<long long> found_frame{-1};
    std::atomic<Clock::rep> found_at{0};
};
MixWatch watch;

void on_mixed(void*, Uint8* stream, int length) {
    const auto* samples = reinterpret_cast<const std::int16_t*>(stream);
    const int frames = length / (CHANNELS * 2);
    const long long first = watch.mixed_frames.fetch_add(frames);
    if (!watch.armed.load()) return;
    for (int i = 0; i < frames; ++i) {
        if (samples[i * CHANNELS] != PRAISE) continue;
        watch.found_at = Clock::now().time_since_epoch().count();
        watch.found_frame = first + i;
        watch.armed = false;
        return;
    }
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace zerbavo;
    test::TempDir root;
    test::write_wav(root / "tutorials/characters/arabic/ب.wav", frames_for_ms(80), 1000);
    test::write_wav(root / "tutorials/characters/arabic/ت.wav", frames_for_ms(80), 1100);
    test::write_wav(root / "tutorials/challenges/true/1.wav", frames_for_ms(120), PRAISE);
    test::write_wav(root / "tutorials/challenges/false/1.wav", frames_for_ms(120), 1300);
    test::write_wav(root / "tutorials/challenges/start.wav", frames_for_ms(50), 1400);
    const fs::path output = root / "output.raw";
    platform::set_environment("SDL_AUDIODRIVER", "disk");
    platform::set_environment("SDL_DISKAUDIOFILE", output.string());
    paths::fix(root.path());
    config::initialize();
    gui::Services services(paths::locations());
    services.sound->setup();

    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
    int trials = 60;
    std::vector<double> key_to_sample_ms, handler_ms, chunks_late;
    {
        auto locale = gui::prepare_toolkit();
        auto* frame = new gui::MainWindow(services);
        auto* page = &frame->open<gui::ChallengePage>(std::nullopt, 1, 0);
        pump(200);
        page->begin_challenge();
        Mix_SetPostMix(on_mixed, nullptr);
        for (int trial = 0; trial < trials; ++trial) {
            pump(300);  // the praise and the next letter are over
            const wxString letter = gui::to_wx(page->current_answer());
            watch.found_frame = -1;
            watch.armed = true;
            const long long mixed = watch.mixed_frames.load();
            const auto key = Clock::now();
            page->txt->WriteText(letter);  // what the toolkit does with the key
            const auto handled = Clock::now();
            while (watch.found_frame.load() < 0)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            const Clock::time_point heard{Clock::duration(watch.found_at.load())};
            key_to_sample_ms.push_back(
                std::chrono::duration<double, std::milli>(heard - key).count());
            handler_ms.push_back(std::chrono::duration<double, std::milli>(handled - key).count());
            chunks_late.push_back(static_cast<double>(watch.found_frame.load() - mixed) /
                                  CHUNK_FRAMES);
        }
        Mix_SetPostMix(nullptr, nullptr);
        page->Destroy();
        frame->Destroy();
        pump(50);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    services.sound->shutdown();

    const double chunk_ms = 1000.0 * CHUNK_FRAMES / test::SAMPLE_RATE;
    std::printf("letters round, right answer -> praise clip in the mixer output (%d trials)\n",
                trials);
    std::printf("mixer chunk: %d frames = %.1f ms; goal: within %.1f ms\n", CHUNK_FRAMES, chunk_ms,
                chunk_ms + 5);
    std::printf("key to first sample: median %.2f ms, p90 %.2f ms, max %.2f ms\n",
                percentile(key_to_sample_ms, 0.5), percentile(key_to_sample_ms, 0.9),
                percentile(key_to_sample_ms, 1.0));
    std::printf("judging and starting the clip (GUI thread): median %.2f ms, max %.2f ms\n",
                percentile(handler_ms, 0.5), percentile(handler_ms, 1.0));
    std::printf("first sample after the output mixed by the key: median %.1f, max %.1f chunks\n",
                percentile(chunks_late, 0.5), percentile(chunks_late, 1.0));
    return 0;
}
