#pragma once
// Sets an environment variable for the life of the object and puts the old value back after.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace zerbavo::test {

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value)
        : name_(name), old_(platform::environment(name)) {
        platform::set_environment(name, value);
    }
    ~ScopedEnvironment() { platform::set_environment(name_.c_str(), old_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// True when the tests run under Wine (scripts/windows/wine-env.sh says so), where a few things
// of the toolkit's Windows side cannot be tried.
inline bool under_wine() { return platform::environment("ZERBAVO_UNDER_WINE").has_value(); }

// Points SDL's disk audio driver at `file`, made empty here, whatever characters its path holds.
inline void set_disk_audio_output(const std::filesystem::path& file) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).flush();
    platform::set_environment("SDL_DISKAUDIOFILE", platform::narrow_path(file));
}

}  // namespace zerbavo::test
