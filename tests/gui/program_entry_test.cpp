// The executable and the library holding the rest of the program (Linux): the library's sound
// calls reach the executable's one sound module, a library that cannot be loaded is said in
// Arabic and ends the program, and so does a results file that cannot be opened.

#ifndef _WIN32

#include <dlfcn.h>
#include <sys/select.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "adapters/startup.h"
#include "gui/app.h"
#include "support/process.h"
#include "support/temp_dir.h"

// Last: its macros (None, Bool) would clash with the test framework's names.
#include <X11/Xlib.h>

namespace zerbavo {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs a shell command line with its standard error joined to its output.
Outcome run(const std::string& command) {
    Outcome outcome;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        outcome.output.append(buffer, got);
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Without a display the toolkit fails to start, after the library has been loaded and bound.
const std::string NO_DISPLAY = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy ";

TEST(ProgramEntry, LibraryBindsToTheExecutablesSoundModuleAndNoDisplayEndsCleanly) {
    // The loader's account of each symbol the library uses and where it found it, kept apart
    // from what the program itself says.
    test::TempDir folder;
    const Outcome outcome =
        run(NO_DISPLAY + "LD_BIND_NOW=1 LD_DEBUG=bindings LD_DEBUG_OUTPUT=" +
            quoted(folder.path() / "bindings") + " timeout 60 " + quoted(ZERBAVO_PROGRAM));
    int to_executable = 0;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        std::ifstream lines(entry.path());
        for (std::string line; std::getline(lines, line);) {
            if (line.find("zerbavo-program.so [0] to ") == std::string::npos ||
                line.find("symbol `_ZN7zerbavo5sound") == std::string::npos)
                continue;
            // A second copy would be a second mixer, and a start-up clip the main menu restarts.
            EXPECT_EQ(line.find("zerbavo-program.so [0]:"), std::string::npos) << line;
            if (line.find("/zerbavo [0]: normal symbol `_ZN7zerbavo5sound6Player4play") !=
                std::string::npos)
                ++to_executable;
        }
    }
    EXPECT_GT(to_executable, 0);

    // The toolkit cannot start: said in Arabic, never a box the toolkit cannot show (a trap).
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find(gui::START_FAILED_MESSAGE), std::string::npos) << outcome.output;
    for (const char* toolkit_word : {"Gtk", "GTK"})
        EXPECT_EQ(outcome.output.find(toolkit_word), std::string::npos) << outcome.output;
}

// A library that is not ours: loads, but has no entry.
fs::path foreign_library() {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&Mix_Linked_Version), &info);
    return info.dli_fname ? info.dli_fname : "";
}

TEST(ProgramEntry, LibraryThatCannotBeLoadedIsSaidInArabic) {
    struct Case {
        const char* name;
        // What lies where the library belongs; nothing for a missing one.
        void (*lay)(const fs::path& library);
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}},
        {"not a library", [](const fs::path& library) { std::ofstream(library) << "text\n"; }},
        {"cut short",
         [](const fs::path& library) {
             std::ifstream whole(fs::path(ZERBAVO_PROGRAM).parent_path() / startup::PROGRAM_LIBRARY,
                                 std::ios::binary);
             std::string head(4096, '\0');
             whole.read(head.data(), static_cast<std::streamsize>(head.size()));
             std::ofstream(library, std::ios::binary) << head;
         }},
        {"without the entry",
         [](const fs::path& library) { fs::copy_file(foreign_library(), library); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        const fs::path program = folder.path() / "zerbavo";
        fs::copy_file(ZERBAVO_PROGRAM, program);
#ifdef ZERBAVO_RESOURCE_TREE
        // The set-up plays it as the library loads; the failure must end it.
        fs::create_directories(folder.path() / "sounds");
        fs::copy_file(fs::path(ZERBAVO_RESOURCE_TREE) / startup::STARTUP_CLIP,
                      folder.path() / startup::STARTUP_CLIP);
#endif
        c.lay(folder.path() / startup::PROGRAM_LIBRARY);
        // A library of that name in the working directory is never taken instead.
        const Outcome outcome = run("cd " + quoted(fs::path(ZERBAVO_PROGRAM).parent_path()) +
                                    " && " + NO_DISPLAY + "timeout 60 " + quoted(program));
        EXPECT_EQ(outcome.status, 1) << outcome.output;
        EXPECT_NE(outcome.output.find(startup::LOAD_FAILED_MESSAGE), std::string::npos)
            << outcome.output;
    }
}

// The UTF-8 title a window's toolkit gave it; empty when it has none.
std::string window_title(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                           &count, &left, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return title;
}

// The exit status once the process has ended, within `bound`.
std::optional<int> exit_status(pid_t pid, std::chrono::seconds bound) {
    const auto give_up = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (std::chrono::steady_clock::now() < give_up) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

TEST(ProgramEntry, ResultsFileThatCannotBeOpenedIsToldInABoxAndNoWindowOpens) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "needs a display";
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);

    // A portable copy whose results file is a folder.
    test::TempDir folder;
    const fs::path program = folder.path() / "zerbavo";
    fs::copy_file(ZERBAVO_PROGRAM, program);
    fs::create_symlink(fs::path(ZERBAVO_PROGRAM).parent_path() / startup::PROGRAM_LIBRARY,
                       folder.path() / startup::PROGRAM_LIBRARY);
    fs::create_directories(folder.path() / "applicationData" / "data" / "zerbavo.db");
    test::ChildProcess child({program.string()}, {{"SDL_AUDIODRIVER", "dummy"}},
                             (folder.path() / "output.txt").string());
    ASSERT_TRUE(child.started());

    std::vector<std::string> mapped;
    Window box = None;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (box == None && std::chrono::steady_clock::now() < give_up) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.override_redirect) continue;
            mapped.push_back(window_title(display, event.xmap.window));
            if (mapped.back() == "خطأ") box = event.xmap.window;
        }
        const int fd = ConnectionNumber(display);
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval wait{0, 20000};
        select(fd + 1, &fds, nullptr, nullptr, &wait);
    }
    ASSERT_NE(box, None) << "no error box";
    EXPECT_EQ(mapped, std::vector<std::string>{"خطأ"}) << "only the box, never the window";

    // Closed as a window manager closes it.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = box;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, box, False, NoEventMask, &close);
    XFlush(display);
    EXPECT_EQ(exit_status(child.pid(), std::chrono::seconds(30)), 1);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace zerbavo

#endif
