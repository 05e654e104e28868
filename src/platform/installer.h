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

// The publisher an installer must be signed by (CMake cache variable ZERBAVO_UPDATE_PUBLISHER);
// empty: any signer whose chain Windows trusts.
extern const char* const EXPECTED_PUBLISHER;

// Windows: checks the file's Authenticode signature (WinVerifyTrust, whole chain) and, when
// `publisher` (UTF-8) is not empty, that the signer's name is exactly that; then starts it as a
// new process with exactly the one argument "/silent", in its own folder, without a shell and
// without waiting for it. Elsewhere: unsupported, nothing is started.
InstallerStart start_installer(const std::filesystem::path& file,
                               const std::string& publisher = EXPECTED_PUBLISHER);

}  // namespace zerbavo::platform
