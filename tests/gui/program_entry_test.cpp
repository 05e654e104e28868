// The executable and the library holding the rest of the program (Linux): the library's sound
// calls reach the executable's one sound module, and a library that cannot be loaded is said
// in Arabic and ends the program.

#ifndef _WIN32

#include <dlfcn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "adapters/startup.h"
#include "support/temp_dir.h"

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

TEST(ProgramEntry, LibraryBindsToTheExecutablesSoundModule) {
    // The loader's account of each sound symbol the library uses and where it found it.
    const Outcome outcome =
        run(NO_DISPLAY + "LD_BIND_NOW=1 LD_DEBUG=bindings timeout 60 " + quoted(ZERBAVO_PROGRAM) +
            " 2>&1 | grep -a 'zerbavo-program\\.so \\[0\\] to .*symbol `_ZN7zerbavo5sound'");
    std::istringstream lines(outcome.output);
    int to_executable = 0;
    for (std::string line; std::getline(lines, line);) {
        // A second copy would be a second mixer, and a start-up clip the main menu restarts.
        EXPECT_EQ(line.find("zerbavo-program.so [0]:"), std::string::npos) << line;
        if (line.find("/zerbavo [0]: normal symbol `_ZN7zerbavo5sound6Player4play") !=
            std::string::npos)
            ++to_executable;
    }
    EXPECT_GT(to_executable, 0) << outcome.output;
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

}  // namespace
}  // namespace zerbavo

#endif
