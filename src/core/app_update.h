#pragma once
// The update service: the program's only network code. It fetches the update information
// document, compares versions and downloads the installer into the data directory. It knows
// nothing of windows; its callers run it on background threads.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zerbavo::platform {
struct CurlCalls;
}

namespace zerbavo::app_update {

// Every failure of the service; the message is English and shown under an Arabic line.
class UpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

// `address` and `ca_bundle` (a PEM file; empty: the system's trust store) let tests point the
// service at a local server; `curl` stands in for the system's libcurl (null: the system's).
// An option the exchange relies on that libcurl cannot apply fails it before anything is sent.
UpdateInfo fetch_update_info(int timeout = 10, const std::string& address = VERSION_INFO_URL,
                             const std::filesystem::path& ca_bundle = {},
                             const platform::CurlCalls* curl = nullptr);

// The file name the installer is stored under, from the last segment of the address path; a
// name that could leave the folder or that Windows cannot hold gives the fallback name.
std::string update_file_name(std::string_view url, std::string_view version);

struct DownloadOptions {
    ProgressCallback progress_callback;
    int timeout = 20;
    const CancelEvent* cancel_event = nullptr;
    std::uint64_t max_size = MAX_DOWNLOAD_SIZE;
    std::uint64_t min_average_rate = MIN_AVERAGE_RATE;
    // Expected SHA-256 (hex); empty accepts any content.
    std::string sha256;
    std::filesystem::path ca_bundle;
    const platform::CurlCalls* curl = nullptr;
};

// Streams `url` (HTTPS only) into a new folder of its own inside <data_path>/updates and returns
// the file, named update_file_name(url, version), once its size and digest have been checked.
// A failed, cancelled or refused download leaves nothing behind, and nothing that was there is
// touched.
std::filesystem::path download_update(const std::string& url, const std::string& version,
                                      const DownloadOptions& options = {});

}  // namespace zerbavo::app_update
