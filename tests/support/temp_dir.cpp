/*
 * Creates a uniquely named folder under the system's temporary directory and deletes it with the
 * object; also makes empty files in it and reads files whole.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace zerbavo::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("zerbavo-test-" + std::to_string(stamp) + "-" +
                                         std::to_string(seed()) + "-" + std::to_string(counter++));
        // False means the name is taken, so the next attempt tries another; other errors throw.
        if (fs::create_directory(candidate)) {
            // Resolves symbolic links, so path() matches paths a program under test has resolved
            // itself.
            path_ = fs::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Errors are dropped, since a destructor must not throw.
    fs::remove_all(path_, ignored);
}

fs::path TempDir::touch(const fs::path& relative) const {
    const fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    // Opening for output creates the file, and empties one that already exists.
    std::ofstream(file, std::ios::binary).flush();
    return file;
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace zerbavo::test
