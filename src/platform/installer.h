#pragma once
// Starting a downloaded update installer.

#include <filesystem>
#include <string>

namespace zerbavo::platform {

#ifdef _WIN32
inline constexpr bool INSTALLERS_SUPPORTED = true;
#else
inline constexpr bool INSTALLERS_SUPPORTED = false;
#endif

struct InstallerStart {
    enum class Outcome {
        started,
        failed,       // `error` holds the system's text
        unsupported,  // this system cannot run a Windows installer
    };
    Outcome outcome = Outcome::unsupported;
    std::string error;  // UTF-8
};

// Windows: checks the file's Authenticode signature (WinVerifyTrust, whole chain), then starts
// it as a new process with exactly the one argument "/silent", without a shell and without
// waiting for it. Elsewhere: unsupported, nothing is started.
InstallerStart start_installer(const std::filesystem::path& file);

}  // namespace zerbavo::platform
