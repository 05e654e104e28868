// The update tests' server for the Windows build, run natively by ctest (its tests run under
// Wine, which has no OpenSSL to serve with). Leaves its CA as ca.pem and its address in the
// folder it is given, and serves until that address is removed (at most an hour).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "support/update_server.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::cerr << "usage: update_test_server FOLDER\n";
        return 2;
    }
    const fs::path folder = argv[1];
    zerbavo::test::UpdateServer server;
    fs::copy_file(server.ca_file(), folder / "ca.pem", fs::copy_options::overwrite_existing);
    // Written whole, then named: whoever waits for it never reads half an address.
    std::ofstream(folder / "address.part") << server.url("");
    fs::rename(folder / "address.part", folder / "address");
    const auto end = std::chrono::steady_clock::now() + std::chrono::hours(1);
    while (fs::exists(folder / "address") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
