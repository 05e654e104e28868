// What visiting the round pages costs in memory: opens a letters or words round page, starts
// the round, leaves it, and again, then prints how much the resident set grew. Run it with a
// display (Xvfb); under AddressSanitizer its exit shows any leak. Argument: the number of visits
// (default 200).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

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
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "support/wav.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Stands in for the event loop, which never runs here: pending events first, then idle work, where
// closed pages are deleted. The test comes last, so even 0 ms gives one pass.
void pump(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    do {
        wxYield();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Clock::now() < until);
}

double mib(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
    using namespace zerbavo;
    // Text that is no number reads as 0 and is raised to 1, so the division by `visits` at the end
    // is defined.
    const int visits = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    test::TempDir root;
    for (const char* clip :
         {"tutorials/characters/arabic/ب.wav", "tutorials/characters/arabic/ت.wav",
          "tutorials/challenges/0.wav", "tutorials/challenges/1.wav",
          "tutorials/challenges/start.wav", "sounds/challenges.wav"})
        test::write_wav(root / clip, test::frames_for_ms(40), 1000);
    std::filesystem::create_directories(root / "tutorials/words/arabic");
    std::FILE* words = std::fopen((root / "tutorials/words/arabic/words.txt").c_str(), "w");
    std::fputs("قلم كتب", words);
    // Closing flushes the words to disk before a words round can read them.
    std::fclose(words);
    platform::set_environment("SDL_AUDIODRIVER", "dummy");
    // The root has to be fixed before the configuration and the services ask for their locations.
    paths::fix(root.path());
    config::initialize();
    gui::Services services(paths::locations());
    services.sound->setup();

    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
    // With 200 visits the loop runs 210 times and the baseline is taken at visit 10; with 3 it
    // runs 6 times, baseline at visit 3.
    const int warm_up = std::min(10, visits);
    std::size_t before = 0, after = 0;
    {
        auto locale = gui::prepare_toolkit();
        auto* frame = new gui::MainWindow(services);
        frame->Show();
        pump(100);
        for (int visit = 0; visit < warm_up + visits; ++visit) {
            if (visit == warm_up) before = platform::resident_bytes();
            gui::BaseChallengePage* page = nullptr;
            if (visit % 2 == 0)
                page = &frame->open<gui::ChallengePage>();
            else
                page = &frame->open<gui::WordsChallengePage>(1);
            pump(5);
            page->begin_challenge();
            pump(5);
            page->back();  // hides the page; it goes at the next idle time
            pump(5);
        }
        // Lets the last page be deleted, so that it is not counted as growth. The main window is
        // still open in both readings.
        pump(50);
        after = platform::resident_bytes();
        frame->Destroy();
        pump(50);
    }
    // `wxEntryStart` was called without `wxEntry`, so the exit steps are made by hand, after the
    // block has released the locale.
    wxTheApp->OnExit();
    wxEntryCleanup();
    services.sound->shutdown();

    std::printf("round pages visited %d times (after %d to warm up)\n", visits, warm_up);
    // The sizes are unsigned, so they become doubles before subtracting, or a shrinking set would
    // wrap. Growth of 2 MiB over 200 visits prints as +10.2 kB.
    std::printf("resident: %.1f MiB before, %.1f MiB after: %+.2f MiB in all, %+.1f kB a visit\n",
                mib(before), mib(after), mib(after) - mib(before),
                (static_cast<double>(after) - static_cast<double>(before)) / 1024.0 / visits);
    return 0;
}
