// The update tests' server as ctest started it (the Windows build, under Wine).
#include <stdexcept>

#include "core/paths.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "support/update_server.h"

namespace zerbavo::test {

struct UpdateServer::State {
    std::string address;
    std::filesystem::path ca_file;
};

UpdateServer::UpdateServer() : state_(std::make_unique<State>()) {
    const auto fixtures = platform::environment("ZERBAVO_TEST_FIXTURES");
    if (!fixtures) throw std::runtime_error("ZERBAVO_TEST_FIXTURES is not set");
    const std::filesystem::path dir = paths::from_utf8(*fixtures) / "update-server";
    state_->address = read_file(dir / "address");
    state_->ca_file = dir / "ca.pem";
    // Checked here so that a server that was not started shows as one clear error, not as a failed
    // connection in some later test.
    if (state_->address.empty() || !std::filesystem::exists(state_->ca_file))
        throw std::runtime_error("no update test server in " + paths::to_utf8(dir));
}

UpdateServer::~UpdateServer() = default;

std::string UpdateServer::url(std::string_view path) const {
    // Plain joining: the path brings its own leading slash.
    return state_->address + std::string(path);
}

std::string UpdateServer::plain_url(std::string_view path) const {
    return "http" + state_->address.substr(5) + std::string(path);
}

std::filesystem::path UpdateServer::ca_file() const { return state_->ca_file; }

// The gate is in the server's own process, out of reach from here, so held answers run their full
// time.
void UpdateServer::release() {}

}  // namespace zerbavo::test
