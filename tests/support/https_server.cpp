/*
 * Makes a throwaway CA and a server certificate with OpenSSL, writes them as PEM files and serves
 * TLS with them on a loopback port. The certificates exist as soon as certificates_ is built, and
 * server_ reads them by path, so that member must stay declared first. The constructor already
 * binds the port, start() runs the accept loop on its own thread, and stop(), which the destructor
 * calls too, ends and joins it. A failed set-up throws std::runtime_error.
 */
#include "support/https_server.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace zerbavo::test {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

// The order of calls counts: "hash" is computed from the public key already set in `cert`, and
// "keyid" is copied from the subject key identifier `issuer` already carries. X509_add_ext stores
// a copy, so the extension is freed here.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A null `issuer` gives a self-signed CA, otherwise a server certificate. `signer` must be the
// issuer's private key, or clients could not verify the chain.
Cert make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* signer,
                      long serial) {
    Cert cert(X509_new());
    check(cert != nullptr, "new");
    // Versions count from zero: 2 means X.509 v3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago until a day ahead, so a clock set slightly back does not make it "not
    // yet valid".
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    X509* issuing = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuing));
    if (!issuer) {
        add_extension(cert.get(), issuing, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert.get(), issuing, NID_key_usage, "critical,keyCertSign,cRLSign");
        add_extension(cert.get(), issuing, NID_subject_key_identifier, "hash");
    } else {
        add_extension(cert.get(), issuing, NID_basic_constraints, "critical,CA:FALSE");
        // The address as a DNS name too: with a CA file, curl's Schannel check (Windows) matches
        // the host against DNS names only.
        add_extension(cert.get(), issuing, NID_subject_alt_name, "IP:127.0.0.1,DNS:127.0.0.1");
        add_extension(cert.get(), issuing, NID_ext_key_usage, "serverAuth");
        add_extension(cert.get(), issuing, NID_authority_key_identifier, "keyid");
    }
    // The signature covers everything set above, so it comes last; the call returns the
    // signature's size, or 0 on failure.
    check(X509_sign(cert.get(), signer, EVP_sha256()) > 0, "sign");
    return cert;
}

// Writes the certificate if there is one, else the private key, unencrypted. The file is closed
// before the result is checked, so a failed write does not leak it.
void write_pem(const std::filesystem::path& file, X509* cert, EVP_PKEY* key) {
    FILE* out = std::fopen(file.c_str(), "wb");
    check(out != nullptr, "open");
    const bool ok =
        cert ? PEM_write_X509(out, cert) == 1
             : PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(out);
    check(ok, "write");
}

}  // namespace

TestCertificates::TestCertificates()
    : ca_file_(dir_ / "ca.pem"), cert_file_(dir_ / "server.pem"), key_file_(dir_ / "server.key") {
    Key ca_key(EVP_EC_gen("P-256"));
    Key server_key(EVP_EC_gen("P-256"));
    check(ca_key && server_key, "keys");
    Cert ca = make_certificate(ca_key.get(), "zerbavo test CA", nullptr, ca_key.get(), 1);
    Cert server = make_certificate(server_key.get(), "127.0.0.1", ca.get(), ca_key.get(), 2);
    write_pem(ca_file_, ca.get(), nullptr);
    write_pem(cert_file_, server.get(), nullptr);
    write_pem(key_file_, nullptr, server_key.get());
}

HttpsServer::HttpsServer()
    : server_(std::make_unique<httplib::SSLServer>(certificates_.cert_file().c_str(),
                                                   certificates_.key_file().c_str())) {
    if (!server_->is_valid()) throw std::runtime_error("test HTTPS server: invalid set-up");
    // The system picks a free port, so servers in parallel test runs do not collide.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test HTTPS server: no port");
}

HttpsServer::~HttpsServer() { stop(); }

void HttpsServer::start() {
    // The socket listens since bind: clients may connect at once.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

void HttpsServer::stop() {
    // Never started or already stopped: there is no thread to wait for, which makes a second call
    // harmless.
    if (!thread_.joinable()) return;
    // A stop before the accept loop runs would be lost and the join would never return.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string HttpsServer::url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string HttpsServer::plain_url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace zerbavo::test
