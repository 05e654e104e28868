#include "adapters/startup.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "core/application.h"
#include "core/paths.h"
#include "adapters/sound.h"
#include "platform/platform.h"

namespace zerbavo::startup {
namespace fs = std::filesystem;

Begun begin() {
    Begun begun;
    try {
        const fs::path root = paths::resource_root(platform::executable_dir());
        fs::current_path(root);
        paths::fix(root);
        begun.sound->start_setup(STARTUP_CLIP);
    } catch (...) {
        begun.failure = std::current_exception();
    }
    return begun;
}

#ifndef _WIN32
namespace {

// A device slow to open does not hold the window up for longer.
constexpr std::chrono::milliseconds OUTPUT_WAIT{200};

// Beside the executable (a build tree, the portable folder) or, for a program the package put
// in <prefix>/bin, in its folder under <prefix>/lib; never from the working directory or the
// loader's search path, where anyone could leave a library of that name.
fs::path program_library(const fs::path& program_dir) {
    std::error_code error;
    const fs::path shared = program_dir.parent_path() / "share" / application::name;
    if (fs::exists(shared / paths::PACKAGE_MARK, error))
        return program_dir.parent_path() / ZERBAVO_PACKAGE_LIBDIR / PROGRAM_LIBRARY;
    return program_dir / PROGRAM_LIBRARY;
}

}  // namespace

int run_program(int argc, char** argv, Begun begun) {
    fs::path file;
    std::string reason;
    std::unique_ptr<platform::DynamicLibrary> library;
    try {
        file = program_library(platform::executable_dir());
        // The sound first: loading this library takes the loader's lock for tens of
        // milliseconds, and the audio libraries and driver need it too.
        begun.sound->await_output_tried(OUTPUT_WAIT);
        library = platform::DynamicLibrary::open_program(file, reason);
    } catch (const std::exception& failure) {
        reason = failure.what();
    }
    using Run = int (*)(int, char**, Begun*);
    const auto run = library ? reinterpret_cast<Run>(library->symbol(RUN_SYMBOL)) : nullptr;
    if (library && !run) reason = RUN_SYMBOL;
    if (!run) {
        std::fprintf(stderr, "%s\n%s\n%s\n", LOAD_FAILED_MESSAGE, file.c_str(), reason.c_str());
        // The start-up clip would otherwise go on as if the program were coming.
        begun.sound->shutdown();
        return 1;
    }
    return run(argc, argv, &begun);
}
#endif

}  // namespace zerbavo::startup
