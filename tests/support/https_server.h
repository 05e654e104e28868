#pragma once
// A real HTTPS server on 127.0.0.1 for the update tests, with a certificate from a CA made at
// test time; clients trust it through the CA file.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <httplib.h>

#include "support/temp_dir.h"

namespace zerbavo::test {

// A CA and a server certificate for 127.0.0.1 signed by it, as PEM files in a fresh folder.
class TestCertificates {
public:
    TestCertificates();
    const std::filesystem::path& ca_file() const { return ca_file_; }
    const std::filesystem::path& cert_file() const { return cert_file_; }
    const std::filesystem::path& key_file() const { return key_file_; }

private:
    TempDir dir_;
    std::filesystem::path ca_file_, cert_file_, key_file_;
};

// Holds a server handler until the test lets it go (at the latest after `limit`); true once
// it has been let go.
class Gate {
public:
    bool wait(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

class HttpsServer {
public:
    HttpsServer();
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // Add routes before start().
    httplib::Server& routes() { return *server_; }
    void start();
    void stop();

    // https://127.0.0.1:<port><path>
    std::string url(std::string_view path) const;
    // http:// on the same port (not served: for refusals).
    std::string plain_url(std::string_view path) const;
    const std::filesystem::path& ca_file() const { return certificates_.ca_file(); }

private:
    TestCertificates certificates_;
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace zerbavo::test
