#pragma once
// The update service's rules: version comparison, the checks of the update information
// document and the name a download is kept under. The transfer itself is the update client's
// (adapters/update_client.h).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/update_failure.h"

namespace zerbavo::app_update {

// Every failure of the service; the message is English and shown under an Arabic line.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const std::string& what, FailureKind kind = FailureKind::other)
        : std::runtime_error(what), kind_(kind) {}
    FailureKind kind() const { return kind_; }

private:
    FailureKind kind_;
};

class UpdateCancelled : public UpdateError {
public:
    UpdateCancelled() : UpdateError("Download cancelled.") {}
};

// The host is set by whoever ships the program (CMake cache variable ZERBAVO_UPDATE_HOST).
extern const char* const VERSION_INFO_URL;
inline constexpr std::size_t DOWNLOAD_CHUNK_SIZE = 65536;
// The largest installer taken, announced or received (CMake cache variable
// ZERBAVO_UPDATE_MAX_MIB, 512 by default).
extern const std::uint64_t MAX_DOWNLOAD_SIZE;
// The slowest average, in bytes a second, that a download may keep once its time-out has run:
// the time it may take grows with what has arrived, so a trickle ends long before a large
// announced size would have let it.
inline constexpr std::uint64_t MIN_AVERAGE_RATE = 4096;

struct UpdateInfo {
    std::string version;
    std::string url;
    bool available = false;
    // Lower-case hex SHA-256 of the installer when the document names one; empty otherwise.
    std::string sha256;
};

// Set by one thread, read by another.
class CancelEvent {
public:
    void set() { flag_.store(true, std::memory_order_release); }
    bool is_set() const { return flag_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> flag_{false};
};

// (downloaded, total); total is 0 when the server announced no size.
using ProgressCallback = std::function<void(std::uint64_t downloaded, std::uint64_t total)>;

// Every run of decimal digits (of any script) as its value written in ASCII digits without
// leading zeros, so that runs of any length compare exactly; {"0"} when there is none.
std::vector<std::string> version_parts(std::string_view version);
bool is_newer_version(std::string_view remote_version, std::string_view current_version);
bool is_newer_version(std::string_view remote_version);

// The checks of the document, without the network: strict UTF-8, a JSON object, non-blank
// "version" and "url", and a well-formed "sha256" when present.
UpdateInfo parse_update_info(std::string_view body);
// Throws the service's error for an address that is not HTTPS.
void require_https(std::string_view url);

// The file name the installer is stored under, from the last segment of the address path; a
// name that could leave the folder or that Windows cannot hold gives the fallback name.
std::string update_file_name(std::string_view url, std::string_view version);

}  // namespace zerbavo::app_update
