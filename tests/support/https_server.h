#pragma once
// A real HTTPS server on 127.0.0.1 for the update tests, with a certificate from a CA made at
// test time; clients trust it through the CA file.

#include <filesystem>
#include <memory>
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
