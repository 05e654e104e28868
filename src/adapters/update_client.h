#pragma once
// The update service's transfers, its only network code: it fetches the update information
// document and downloads the installer into the data directory. It knows nothing of windows;
// its callers run it on background threads.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/app_update.h"

namespace zerbavo::platform {
struct CurlCalls;
}

namespace zerbavo::app_update {

// `address` and `ca_bundle` (a PEM file; empty: the system's trust store) let tests point the
// service at a local server; `curl` stands in for the system's libcurl (null: the system's).
// An option the exchange relies on that libcurl cannot apply fails it before anything is sent.
UpdateInfo fetch_update_info(int timeout = 10, const std::string& address = VERSION_INFO_URL,
                             const std::filesystem::path& ca_bundle = {},
                             const platform::CurlCalls* curl = nullptr);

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
