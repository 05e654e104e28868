// The statistics dialog over results files of years of use: the time from asking for it to the
// dialog on screen with its report and its champions list, to the toolkit going idle, and the
// peak memory of the process, beside the same for an empty file. Run it with a display (Xvfb).
// Arguments: the numbers of rounds (default 0 1000000); each file also holds a history row for
// every 20 rounds and five judged answers a round. Each size runs in a process of its own,
// three times; the medians are printed.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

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

// One showing in this process, over the results file under `root`; prints "shown idle peak".
int measure(int argc, char** argv, const std::filesystem::path& root) {
    using namespace zerbavo;
    paths::fix(root);
    config::initialize();
    database::Session session = database::open_database(paths::data_path() / "zerbavo.db");
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
    double shown = 0, idle = 0, peak = 0;
    {
        auto locale = gui::prepare_toolkit();
        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "zerbavo", wxDefaultPosition, wxSize(800, 600));
        frame->Show();
        for (int i = 0; i < 50; ++i) wxYield();

        const auto start = Clock::now();
        // With the program's report builder; nothing is reset here.
        auto* dialog = new gui::StatsDialog(
            frame, session, gui::Presenters{},
            [&session] { return stats::start_stats_summary(session); }, [](gui::StatsDialog&) {});
        dialog->Show();
        while (!dialog->IsShownOnScreen() && ms_since(start) < 60'000) wxYield();
        dialog->Update();
        shown = ms_since(start);
        // Until nothing is left for the toolkit to do: layout and drawing come in idle time.
        for (int quiet = 0; quiet < 20 && ms_since(start) < 60'000;) {
            const auto before = Clock::now();
            wxYield();
            const bool more = wxTheApp->ProcessIdle();
            quiet = (!more && ms_since(before) < 2.0) ? quiet + 1 : 0;
            if (quiet == 0) idle = ms_since(start);
        }
        peak = peak_mib();
        dialog->Destroy();
        frame->Destroy();
        for (int i = 0; i < 50; ++i) wxYield();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::printf("%.1f %.1f %.1f\n", shown, idle, peak);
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
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::max(0L, std::atol(argv[i])));
    if (sizes.empty()) sizes = {0, 1'000'000};

    struct Figures {
        double shown, idle, peak;
    };
    std::vector<Figures> results;
    for (long rounds : sizes) {
        zerbavo::test::TempDir root;
        std::filesystem::create_directories(root / "applicationData/data");
        std::fprintf(stderr, "filling %s rounds...\n", size_label(rounds).c_str());
        // Where the program keeps it for a portable copy rooted there.
        zerbavo::paths::fix(root.path());
        zerbavo::test::fill_results_file(zerbavo::paths::data_path() / "zerbavo.db",
                                         zerbavo::test::results_size(rounds));
        std::vector<Figures> runs;
        for (int run = 0; run < 3; ++run) {
            const std::string command =
                std::string("'") + argv[0] + "' --one '" + root.path().string() + "'";
            std::FILE* child = popen(command.c_str(), "r");
            Figures f{};
            if (child == nullptr ||
                std::fscanf(child, "%lf %lf %lf", &f.shown, &f.idle, &f.peak) != 3)
                std::fprintf(stderr, "run failed\n");
            if (child != nullptr) pclose(child);
            runs.push_back(f);
        }
        auto median = [&](double Figures::*field) {
            std::vector<double> v;
            for (const auto& f : runs) v.push_back(f.*field);
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        results.push_back(
            {median(&Figures::shown), median(&Figures::idle), median(&Figures::peak)});
    }

    std::printf("%-34s", "statistics dialog, rounds:");
    for (long rounds : sizes) std::printf("%10s", size_label(rounds).c_str());
    std::printf("\n%-34s", "shown with its report (ms)");
    for (const auto& r : results) std::printf("%10.1f", r.shown);
    std::printf("\n%-34s", "toolkit idle again (ms)");
    for (const auto& r : results) std::printf("%10.1f", r.idle);
    std::printf("\n%-34s", "peak resident (MiB)");
    for (const auto& r : results) std::printf("%10.1f", r.peak);
    std::printf("\n%-34s", "peak over the first size (MiB)");
    for (const auto& r : results) std::printf("%+10.1f", r.peak - results.front().peak);
    std::printf("\n");
    return 0;
}
