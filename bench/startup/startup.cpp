// Start-up against the toolkit's floor: the installed program, a bare wxWidgets frame and the
// required floor (the bare frame plus the libraries, text and list the program cannot start
// without), started in turn, timed from process start to the first map of a top-level window
// on the X display, with the peak resident memory of each run. With `results rounds`, the
// program starts on a generated results file of that many rounds, in its folder (a file there is
// set aside meanwhile).
//
//   xvfb-run -a bench_startup <installed zerbavo> [runs] [results rounds]

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/results_file.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Run {
    double map_ms = -1;
    double peak_mib = -1;
};

// Resident memory as the page tables show it, sampled while the program runs.
long resident_kib(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
        if (line.rfind("Rss:", 0) == 0) return std::stol(line.substr(4));
    return 0;
}

// Starts `program`, waits for the first top-level window it maps, lets it settle and stops it.
Run run_once(Display* display, const std::string& program) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);  // drop what earlier runs left
    Run run;
    const auto started = Clock::now();
    zerbavo::test::ChildProcess child({program}, {{"SDL_AUDIODRIVER", "dummy"}}, "/dev/null");
    long peak_kib = 0;
    const auto sample = [&] { peak_kib = std::max(peak_kib, resident_kib(child.pid())); };
    const auto give_up = started + std::chrono::seconds(20);
    while (Clock::now() < give_up && run.map_ms < 0) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                run.map_ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                break;
            }
        }
        if (run.map_ms < 0) {
            // Wait on the connection rather than spin.
            const int fd = ConnectionNumber(display);
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(fd, &fds);
            timeval wait{0, 2000};
            select(fd + 1, &fds, nullptr, nullptr, &wait);
        }
        sample();
    }
    // The first second after the map is when a program finishes setting up.
    const auto settle = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < settle) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        sample();
        timeval wait{0, 20000};
        select(0, nullptr, nullptr, nullptr, &wait);
    }
    child.stop();
    run.peak_mib = static_cast<double>(peak_kib) / 1024.0;
    XSelectInput(display, root, NoEventMask);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <installed zerbavo> [runs] [results rounds]\n", argv[0]);
        return 2;
    }
    const std::string program = fs::absolute(argv[1]).string();
    const fs::path here = fs::path(argv[0]).parent_path();
    const std::string bare = (here / "bench_startup_bare_frame").string();
    const std::string required = (here / "bench_startup_required_floor").string();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const long results_rounds = argc > 3 ? std::atol(argv[3]) : 0;
    // Where a portable copy keeps its results.
    const fs::path results =
        fs::path(program).parent_path() / "applicationData" / "data" / "zerbavo.db";
    const fs::path set_aside = results.string() + ".before-bench";
    const bool had_results = results_rounds > 0 && fs::exists(results);
    if (results_rounds > 0) {
        if (had_results) fs::rename(results, set_aside);
        fs::create_directories(results.parent_path());
        std::fprintf(stderr, "filling %ld rounds...\n", results_rounds);
        zerbavo::test::fill_results_file(results, zerbavo::test::results_size(results_rounds));
        std::printf("results file: %ld rounds, %.1f MB\n", results_rounds,
                    static_cast<double>(fs::file_size(results)) / 1e6);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display: run it under xvfb-run\n");
        return 2;
    }
    // One of each first, unmeasured: the page cache then holds them all. The first also leaves
    // GTK's choice of OpenGL visuals on the root window (GDK_VISUALS), as any GTK program does
    // on a desktop, and the open connection keeps the server from resetting: no measured run
    // loads the GL driver to probe it (tens of milliseconds, on a fresh display only).
    for (const std::string& each : {program, bare, required}) run_once(display, each);
    std::vector<double> app_ms, app_mib, bare_ms, bare_mib, floor_ms, floor_mib;
    for (int i = 0; i < rounds; ++i) {
        const Run app = run_once(display, program);
        const Run frame = run_once(display, bare);
        const Run floor = run_once(display, required);
        std::printf(
            "round %d: program %.1f ms %.1f MiB, bare frame %.1f ms %.1f MiB, required floor "
            "%.1f ms %.1f MiB\n",
            i + 1, app.map_ms, app.peak_mib, frame.map_ms, frame.peak_mib, floor.map_ms,
            floor.peak_mib);
        app_ms.push_back(app.map_ms);
        app_mib.push_back(app.peak_mib);
        bare_ms.push_back(frame.map_ms);
        bare_mib.push_back(frame.peak_mib);
        floor_ms.push_back(floor.map_ms);
        floor_mib.push_back(floor.peak_mib);
    }
    XCloseDisplay(display);
    if (results_rounds > 0) fs::remove(results);
    if (had_results) fs::rename(set_aside, results);
    const double t = median(app_ms), tb = median(bare_ms), tf = median(floor_ms);
    const double m = median(app_mib), mb = median(bare_mib), mf = median(floor_mib);
    std::printf(
        "start to first map, median of %d: program %.1f ms, bare frame %.1f ms, ratio %.2f "
        "(goal 1.25); required floor %.1f ms, ratio %.2f; program to required floor %.2f\n",
        rounds, t, tb, t / tb, tf, tf / tb, t / tf);
    std::printf(
        "peak resident memory, median: program %.1f MiB, bare frame %.1f MiB, ratio %.2f "
        "(goal 1.25); required floor %.1f MiB, ratio %.2f; program to required floor %.2f\n",
        m, mb, m / mb, mf, mf / mb, m / mf);
    return 0;
}
