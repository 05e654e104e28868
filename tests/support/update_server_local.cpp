// The update tests' server in this process (the builds that have OpenSSL).
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <openssl/evp.h>

#include "support/https_server.h"
#include "support/update_server.h"

namespace zerbavo::test {
namespace {

// The handler runs long after this call has returned, so it keeps its own copy of the body.
void serve(httplib::Server& routes, const std::string& path, std::string body) {
    routes.Get(path, [body](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, "application/octet-stream");
    });
}

// The provider is called again with a growing offset until it reports the end. The 300000 byte
// installer goes out as seven writes of 40000 and one of 20000; the call at offset 300000 then
// ends the stream.
void serve_chunked(httplib::Server& routes, const std::string& path, std::string body) {
    routes.Get(path, [body](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                const std::size_t n = std::min<std::size_t>(40000, body.size() - offset);
                return sink.write(body.data() + offset, n);
            });
    });
}

void status(httplib::Server& routes, const std::string& path, int code) {
    routes.Get(path, [code](const httplib::Request&, httplib::Response& response) {
        response.status = code;
        // The failing answer carries a well-formed document, so a client that parses the body
        // without looking at the status would take it for an offer of version 9.
        if (code == 500) response.set_content(R"({"version":"9","url":"u"})", "application/json");
    });
}

void redirect(httplib::Server& routes, const std::string& path, std::string to) {
    routes.Get(path, [to](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(to);
    });
}

// The digest in lower-case hex, two digits a byte, so 64 characters. The leading zero is kept
// (byte 10 gives "0a"), and `pair` has room for the two digits and the terminating null.
std::string sha256_hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string text;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

}  // namespace

// The handlers hold references to `gate`, which is destroyed before `server` (members go in
// reverse order). The server therefore has to be stopped in ~UpdateServer, while the gate still
// exists.
struct UpdateServer::State {
    HttpsServer server;
    Gate gate;
};

// Fills the route table, then starts the server. The redirects and local.json hold absolute
// addresses from url() and plain_url(), so the server has to know its port before start() is
// called.
UpdateServer::UpdateServer() : state_(std::make_unique<State>()) {
    httplib::Server& routes = state_->server.routes();
    Gate& gate = state_->gate;
    const std::string document = "/media/versions/zerbavo_version_info.json";
    // The blanks around 1.10 are deliberate: the client gets a version that is not bare.
    serve(routes, document, R"({"version":" 1.10 ","url":"https://example.org/zerbavo-1.10.exe"})");
    redirect(routes, "/moved", url(document));
    status(routes, "/missing", 404);
    status(routes, "/broken", 500);
    redirect(routes, "/to-http", plain_url("/doc"));
    // Answers with an empty JSON object after 5 s, or sooner once release() opens the gate.
    routes.Get("/stall", [&gate](const httplib::Request&, httplib::Response& response) {
        gate.wait(std::chrono::seconds(5));
        response.set_content("{}", "application/json");
    });
    serve(routes, "/doc", R"({"version":"1.8","url":"u"})");
    // In Latin-1 the byte E9 is a letter; followed by a quote it is not valid UTF-8.
    serve(routes, "/latin1", "{\"version\":\"1.8\xE9\",\"url\":\"u\"}");

    serve(routes, "/files/zerbavo-1.8.exe", pattern(INSTALLER_SIZE));
    // The digest is taken from the same pattern that /files/zerbavo-1.8.exe serves, so both must
    // keep using INSTALLER_SIZE.
    serve(routes, "/media/versions/local.json",
          R"({"version":"1.10","url":")" + url("/files/zerbavo-1.8.exe") + R"(","sha256":")" +
              sha256_hex(pattern(INSTALLER_SIZE)) + "\"}");
    serve_chunked(routes, "/chunked/zerbavo-1.8.exe", pattern(INSTALLER_SIZE));
    for (const auto& [path, value] : {std::pair{"/plus", "+12"}, std::pair{"/suffix", "12abc"}}) {
        // `value` is a structured binding, which C++17 lambdas cannot capture by name, hence the
        // copy under the same name. It points to a string literal, so it outlives the loop.
        routes.Get(path, [value = value](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Length", value);
            // Without a length of its own the server keeps ours.
            response.set_content_provider("application/octet-stream",
                                          [](std::size_t offset, httplib::DataSink& sink) {
                                              if (offset == 0) sink.write("twelve bytes", 12);
                                              sink.done();
                                              return true;
                                          });
        });
    }
    // Announces 200000 bytes. The call at offset 0 writes 100000; the next one, at offset 100000,
    // returns false, which breaks off the answer with half of it missing.
    routes.Get("/short.exe", [](const httplib::Request&, httplib::Response& response) {
        const std::string body = pattern(SHORT_SIZE);
        response.set_content_provider(
            body.size(), "application/octet-stream",
            [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset >= body.size() / 2) return false;
                return sink.write(body.data() + offset, body.size() / 2);
            });
    });
    status(routes, "/gone.exe", 404);
    serve(routes, "/files/setup.exe", pattern(SETUP_SIZE));
    redirect(routes, "/to-http.exe", plain_url("/files/setup.exe"));
    serve(routes, "/setup.exe", pattern(CANCEL_SIZE));
    routes.Get("/slow.exe", [&gate](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            1 << 20, "application/octet-stream",
            [&gate](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // The first call, at offset 0, sends the 1000 bytes. The second arrives with
                // offset 1000, waits for the gate or 10 s, and then fails the transfer.
                if (offset > 0) {
                    gate.wait(std::chrono::seconds(10));
                    return false;
                }
                const std::string first(1000, 'z');
                return sink.write(first.data(), first.size());
            });
    });
    routes.Get("/trickle.exe", [&gate](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            1 << 20, "application/octet-stream",
            [&gate](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // Each call waits 50 ms before its 200 bytes, so the limit of 80000 bytes is 400
                // pieces, or about 20 s. A true result from the gate ends the answer early.
                if (offset >= 400 * 200 || gate.wait(std::chrono::milliseconds(50))) return false;
                const std::string piece(200, 't');
                return sink.write(piece.data(), piece.size());
            });
    });
    routes.Get("/huge.exe", [&gate](const httplib::Request&, httplib::Response& response) {
        // The shift is done in std::size_t because 2147483648 is one more than a 32-bit int can
        // hold.
        response.set_content_provider(
            std::size_t{2} << 30, "application/octet-stream",
            [&gate](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset > 0) {
                    gate.wait(std::chrono::seconds(10));
                    return false;
                }
                const std::string first(1000, 'h');
                return sink.write(first.data(), first.size());
            });
    });
    // Started last, so no request can meet a route table that is still being filled.
    state_->server.start();
}

// The gate is opened first so that handlers waiting at it can finish; otherwise stopping could
// have to sit out their waits of up to 10 s.
UpdateServer::~UpdateServer() {
    release();
    state_->server.stop();
}

std::string UpdateServer::url(std::string_view path) const { return state_->server.url(path); }

std::string UpdateServer::plain_url(std::string_view path) const {
    return state_->server.plain_url(path);
}

std::filesystem::path UpdateServer::ca_file() const { return state_->server.ca_file(); }

// One gate serves /stall, /slow.exe, /trickle.exe and /huge.exe, so this lets go of them all
// together.
void UpdateServer::release() { state_->gate.open(); }

}  // namespace zerbavo::test
