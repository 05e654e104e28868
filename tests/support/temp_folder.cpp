/*
 * Creates a uniquely named folder for a test and, when the object goes, makes its contents
 * writable and deletes them.
 */
#include "support/temp_folder.h"

#include <atomic>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zerbavo::test {

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The random part keeps parallel processes apart, the counter keeps objects within one
        // process apart.
        auto candidate = base / ("zerbavo-test-" + std::to_string(seed()) + "-" + std::to_string(counter++));
        // An existing folder gives false and is never adopted, so the test starts with an empty
        // one.
        if (std::filesystem::create_directory(candidate)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be created");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Tests may leave read-only files behind; give them back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Adds the owner's rights to those already set; errors here and in the removal are
        // dropped, since a destructor must not throw.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace zerbavo::test
