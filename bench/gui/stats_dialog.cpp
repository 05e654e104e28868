// The statistics dialog over results files of years of use: the time from asking for it to the
// dialog on screen with its champions list, and with its report read; then how soon the keys a
// user presses at once are handled (in the list, Tab, turning to the report's page, the arrows
// in the report), the longest the toolkit kept its loop from them, the time to the toolkit going
// idle, and the peak memory of the process, beside the same for an empty file. Run it with a
// display (Xvfb).
// Arguments: the numbers of rounds (default 0 1000000); each file also holds a history row for
// every 20 rounds and five judged answers a round. Each size runs in a process of its own,
// three times, the sizes in turn; the medians are printed.
// For a profiler: --fill ROOT ROUNDS keeps a file under ROOT, --one ROOT shows the dialog once.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "core/config.h"
#include "core/database/database.h"
#include "core/paths.h"
#include "core/stats.h"
#include "gui/app.h"
#include "gui/stats_dialog.h"
#include "support/results_file.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's peak resident set, from the kernel.
double peak_mib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The figures of one showing, in the order they are printed.
struct Figures {
    double on_screen = 0;  // asked for to on screen with its list, the report maybe still read
    double shown = 0;      // asked for to on screen with its list and its report read
    double key = 0;        // then a key pressed in the list to its handling
    double tab = 0;        // Tab to the focus on the next control
    double turn = 0;       // turning to the report's page, which hands the report to its control
    double arrow = 0;      // on the report's page, Down to the caret on the report's next line
    double end = 0;        // Ctrl+End to the caret at the report's end
    double stall = 0;      // the longest the toolkit kept its loop from the keys, once shown
    double idle = 0;       // asked for to nothing left for the toolkit to do
    double escape = 0;     // then Escape to the dialog gone
    double peak = 0;       // peak resident (MiB)
};
struct Row {
    const char* label;
    double Figures::*field;
};
constexpr Row ROWS[] = {
    {"on screen with its list (ms)", &Figures::on_screen},
    {"shown with its report read (ms)", &Figures::shown},
    {"then a key in the list handled (ms)", &Figures::key},
    {"Tab to the next control (ms)", &Figures::tab},
    {"turning to the report's page (ms)", &Figures::turn},
    {"report page: Down moves the caret (ms)", &Figures::arrow},
    {"Ctrl+End to the report's end (ms)", &Figures::end},
    {"longest the keys waited, shown (ms)", &Figures::stall},
    {"toolkit idle again (ms)", &Figures::idle},
    {"then Escape closes it (ms)", &Figures::escape},
    {"peak resident (MiB)", &Figures::peak},
};

// The steps of a showing, each begun when the one before it is done, checked every
// millisecond from a timer of the dialog's own modal loop: a loop that gives the keys their
// turn between the toolkit's idle work, as the program's does (wxYield would not return
// before that work was all done).
class Driver : public wxTimer {
public:
    struct Step {
        std::function<void()> begin;
        std::function<bool()> done;
        double* took;  // from the step's beginning to its end; null when not shown
    };
    // `give_up` ends the showing should a step not be done in two minutes.
    Driver(Clock::time_point start, std::vector<Step> steps, double& stall,
           std::function<void()> give_up)
        : start_(start), steps_(std::move(steps)), stall_(stall), give_up_(std::move(give_up)) {
        steps_.front().begin();
        Start(1);
    }
    void Notify() override {
        const auto now = Clock::now();
        if (ms_since(start_) > 120'000) {
            Stop();
            return give_up_();
        }
        // From the dialog on screen with its report on.
        if (step_ > 2) stall_ = std::max(stall_, ms_since(last_));
        last_ = now;
        while (step_ < steps_.size() && steps_[step_].done()) {
            if (steps_[step_].took) *steps_[step_].took = ms_since(begun_);
            if (++step_ == steps_.size()) return Stop();
            begun_ = Clock::now();
            steps_[step_].begin();
        }
    }

private:
    Clock::time_point start_, begun_ = start_, last_;
    std::vector<Step> steps_;
    std::size_t step_ = 0;
    double& stall_;
    std::function<void()> give_up_;
};

// One showing in this process, over the results file under `root`; prints its figures.
int measure(int argc, char** argv, const std::filesystem::path& root) {
    using namespace zerbavo;
    paths::fix(root);
    config::initialize();
    database::Session session = database::open_database(paths::data_path() / "zerbavo.db");
    // The file's damage check after the open, seconds at a million rounds, is over long before
    // a user asks for the statistics; here it would take its share of the machine meanwhile.
    session.wait_for_soundness();
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
    Figures f;
    {
        auto locale = gui::prepare_toolkit();
        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "zerbavo", wxDefaultPosition, wxSize(800, 600));
        frame->Show();
        for (int i = 0; i < 50; ++i) wxYield();
        // The keys as the X server delivers them. Made before the dialog: it yields.
        wxUIActionSimulator keys;

        const auto start = Clock::now();
        // With the program's report builder; nothing is reset here. Gone before its parent.
        auto shown_dialog = std::make_unique<gui::StatsDialog>(
            frame, session, gui::Presenters{},
            [&session] { return stats::start_stats_summary(session); }, [](gui::StatsDialog&) {});
        gui::StatsDialog& dialog = *shown_dialog;
        bool pressed = false, idle = false;
        dialog.Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& event) {
            pressed = true;
            event.Skip();
        });
        dialog.Bind(wxEVT_IDLE, [&](wxIdleEvent& event) {
            idle = true;
            event.Skip();
        });
        wxWindow* listed = nullptr;
        long last = 0;
        double shown_stall = 0;
        Clock::time_point escaped;
        auto step = [](auto begin, auto done, double* took) {
            return Driver::Step{begin, done, took};
        };
        auto nothing = [] {};
        // Without a window manager the dialog is given the keyboard by hand.
        Driver driver(
            start,
            {step(
                 nothing, [&] { return dialog.IsShownOnScreen(); }, nullptr),
             step(
                 [&] {
                     dialog.Update();
                     f.on_screen = ms_since(start);
                 },
                 [&] { return dialog.report_read(); }, nullptr),
             step(
                 [&] {
                     dialog.Update();
                     f.shown = ms_since(start);
                     dialog.Raise();
                     dialog.champions_list->SetFocus();
                 },
                 [&] { return wxWindow::FindFocus() != nullptr; }, nullptr),
             step([&] { keys.Char(WXK_DOWN); }, [&] { return pressed; }, &f.key),
             step(
                 [&] {
                     listed = wxWindow::FindFocus();
                     keys.Char(WXK_TAB);
                 },
                 [&] { return wxWindow::FindFocus() != listed; }, &f.tab),
             step(
                 [&] {
                     dialog.notebook->SetSelection(0);
                     dialog.summary_text->SetFocus();
                 },
                 [&] { return wxWindow::FindFocus() == dialog.summary_text; }, &f.turn),
             step([&] { keys.Char(WXK_DOWN); },
                  [&] { return dialog.summary_text->GetInsertionPoint() > 0; }, &f.arrow),
             step(
                 [&] {
                     last = dialog.summary_text->GetLastPosition();
                     keys.Char(WXK_END, wxMOD_CONTROL);
                 },
                 [&] { return dialog.summary_text->GetInsertionPoint() == last; }, &f.end),
             // Nothing left for the toolkit to do: its idle events come after its own work.
             step(
                 [&] {
                     idle = false;
                     wxWakeUpIdle();
                 },
                 [&] { return idle; }, nullptr),
             step(
                 [&] {
                     f.idle = ms_since(start);
                     shown_stall = f.stall;
                     escaped = Clock::now();
                     keys.Char(WXK_ESCAPE);
                 },
                 [] { return false; }, nullptr)},
            f.stall, [&] {
                std::fprintf(stderr, "a step was not done in time\n");
                dialog.EndModal(wxID_CANCEL);
            });
        dialog.ShowModal();
        f.escape = ms_since(escaped);
        shown_dialog.reset();
        f.stall = shown_stall;
        f.peak = peak_mib();
        frame->Destroy();
        for (int i = 0; i < 50; ++i) wxYield();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    for (const Row& row : ROWS) std::printf("%.1f ", f.*row.field);
    std::printf("\n");
    return 0;
}

std::string size_label(long rounds) {
    if (rounds >= 1'000'000 && rounds % 1'000'000 == 0)
        return std::to_string(rounds / 1'000'000) + "M";
    if (rounds >= 1'000 && rounds % 1'000 == 0) return std::to_string(rounds / 1'000) + "k";
    return std::to_string(rounds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--one") return measure(1, argv, argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--fill") {
        std::filesystem::create_directories(std::filesystem::path(argv[2]) /
                                            "applicationData/data");
        zerbavo::paths::fix(argv[2]);
        zerbavo::test::fill_results_file(zerbavo::paths::data_path() / "zerbavo.db",
                                         zerbavo::test::results_size(std::atol(argv[3])));
        return 0;
    }
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::max(0L, std::atol(argv[i])));
    if (sizes.empty()) sizes = {0, 1'000'000};

    std::vector<std::unique_ptr<zerbavo::test::TempDir>> roots;
    for (long rounds : sizes) {
        roots.push_back(std::make_unique<zerbavo::test::TempDir>());
        const auto& root = roots.back()->path();
        std::filesystem::create_directories(root / "applicationData/data");
        std::fprintf(stderr, "filling %s rounds...\n", size_label(rounds).c_str());
        // Where the program keeps it for a portable copy rooted there.
        zerbavo::paths::fix(root);
        zerbavo::test::fill_results_file(zerbavo::paths::data_path() / "zerbavo.db",
                                         zerbavo::test::results_size(rounds));
    }
    // The sizes in turn within each run, so that a busy spell of the machine falls on all.
    std::vector<std::vector<Figures>> runs(sizes.size());
    for (int run = 0; run < 3; ++run) {
        for (std::size_t size = 0; size < sizes.size(); ++size) {
            const std::string command =
                std::string("'") + argv[0] + "' --one '" + roots[size]->path().string() + "'";
            std::FILE* child = popen(command.c_str(), "r");
            Figures f{};
            bool read = child != nullptr;
            for (const Row& row : ROWS)
                read = read && std::fscanf(child, "%lf", &(f.*row.field)) == 1;
            if (!read) std::fprintf(stderr, "run failed\n");
            if (child != nullptr) pclose(child);
            runs[size].push_back(f);
        }
    }
    std::vector<Figures> results;
    for (const auto& of_size : runs) {
        Figures median;
        for (const Row& row : ROWS) {
            std::vector<double> v;
            for (const auto& f : of_size) v.push_back(f.*row.field);
            std::sort(v.begin(), v.end());
            median.*row.field = v[v.size() / 2];
        }
        results.push_back(median);
    }

    std::printf("%-40s", "statistics dialog, rounds:");
    for (long rounds : sizes) std::printf("%10s", size_label(rounds).c_str());
    for (const Row& row : ROWS) {
        std::printf("\n%-40s", row.label);
        for (const auto& r : results) std::printf("%10.1f", r.*row.field);
    }
    std::printf("\n%-40s", "peak over the first size (MiB)");
    for (const auto& r : results) std::printf("%+10.1f", r.peak - results.front().peak);
    std::printf("\n");
    return 0;
}
