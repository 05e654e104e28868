// Downloads 256 MiB from a loopback HTTPS server through the update service and through the
// curl command-line tool, and prints both throughputs and the service's peak memory growth.
// Goals: at least 0.8 of curl's throughput; growth under 8 MiB.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "adapters/update_client.h"
#include "core/paths.h"
#include "support/https_server.h"
#include "support/temp_dir.h"

namespace {

using namespace zerbavo;
namespace fs = std::filesystem;

constexpr std::size_t SIZE = std::size_t{256} << 20;
constexpr int RUNS = 3;

// A line of /proc/self/status in KiB.
long status_kib(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon in the prefix keeps a longer key from matching. atol skips the padding and stops
    // at the unit, so "VmHWM:   5120 kB" gives 5120.
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    test::TempDir root;
    paths::fix(root.path());
    test::HttpsServer server;
    const std::string block(1 << 20, 'x');
    server.routes().Get("/big.exe", [&block](const httplib::Request&, httplib::Response& r) {
        r.set_content_provider(SIZE, "application/octet-stream",
                               [&block](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                   // The server asks again with a growing offset until SIZE bytes
                                   // are sent, so one 1 MiB block serves the whole body; the
                                   // subtraction clips the last piece to what remains.
                                   const std::size_t n = std::min(block.size(), SIZE - offset);
                                   return sink.write(block.data(), n);
                               });
    });
    server.start();
    const std::string url = server.url("/big.exe");

    // The times start far above a real run and keep the minimum, while the growth keeps the
    // maximum: best speed, worst memory.
    double best_service = 1e9, best_curl = 1e9;
    long growth_kib = 0;
    for (int run = 0; run < RUNS; ++run) {
        {
            // The temporary stream closes at the end of this statement, so the reset has reached
            // the kernel before VmRSS is read.
            std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current size
            const long before = status_kib("VmRSS");
            app_update::DownloadOptions options;
            options.ca_bundle = server.ca_file();
            const auto start = std::chrono::steady_clock::now();
            const fs::path file = app_update::download_update(url, "1.8", options);
            best_service = std::min(best_service, seconds_since(start));
            // Both figures cover the whole process, including the route handler above that feeds
            // the download. A start at 20480 KiB and a peak of 24576 count as 4096.
            growth_kib = std::max(growth_kib, status_kib("VmHWM") - before);
            if (fs::file_size(file) != SIZE) {
                std::fprintf(stderr, "short download\n");
                return 1;
            }
            fs::remove(file);
        }
        {
            const fs::path out = root / "curl.out";
            // With -f an HTTP error gives a failing exit status, so an error page is not timed as
            // a download.
            const std::string command = "curl -s -f --cacert '" + server.ca_file().string() +
                                        "' -o '" + out.string() + "' '" + url + "'";
            // This time includes starting the shell and curl, which the service's time has no
            // counterpart for.
            const auto start = std::chrono::steady_clock::now();
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "curl failed\n");
                return 1;
            }
            best_curl = std::min(best_curl, seconds_since(start));
            fs::remove(out);
        }
    }
    const double mib = static_cast<double>(SIZE) / (1 << 20);
    std::printf("256 MiB over loopback HTTPS, best of %d\n", RUNS);
    std::printf("  update service: %.0f MiB/s (%.2f s)\n", mib / best_service, best_service);
    std::printf("  curl tool:      %.0f MiB/s (%.2f s)\n", mib / best_curl, best_curl);
    // Throughput is the inverse of time, so curl's time goes on top: 2.0 s against the service's
    // 2.5 s gives 0.80.
    std::printf("  ratio:          %.2f (goal >= 0.8)\n", best_curl / best_service);
    std::printf("  peak memory growth during a download: %.1f MiB (goal < 8)\n",
                growth_kib / 1024.0);
    // A missed goal shows only in the printed figures; the exit status stays 0.
    return 0;
}
