#pragma once
// The server the update service's tests talk to: HTTPS on 127.0.0.1 with a certificate from a
// CA made at test time, serving the routes below. The Linux build runs it inside the test. The
// Windows build's tests run under Wine, which has no OpenSSL for it: there ctest starts it as a
// native program (update_test_server) that leaves its `address` and its CA (`ca.pem`) in the
// folder update-server of the folder ZERBAVO_TEST_FIXTURES names.
//
// Routes (bodies from `pattern`):
//   /media/versions/zerbavo_version_info.json  a document offering 1.10
//   /moved              redirect to the document        /doc     {"version":"1.8","url":"u"}
//   /missing  404       /broken  500                    /latin1  a document in Latin-1
//   /to-http            redirect to http:// /doc        /stall   holds the answer back (5 s)
//   /files/zerbavo-1.8.exe   pattern(INSTALLER_SIZE), with its length
//   /media/versions/local.json  a document offering 1.10 with the installer above and its
//                            SHA-256 (from OpenSSL, so the client's own digest is checked)
//   /chunked/zerbavo-1.8.exe the same, chunked, without a length
//   /plus, /suffix      "twelve bytes" with Content-Length "+12" / "12abc"
//   /short.exe          announces pattern(SHORT_SIZE), sends half of it and hangs up
//   /gone.exe  404      /files/setup.exe  pattern(SETUP_SIZE)
//   /to-http.exe        redirect to http:// /files/setup.exe
//   /setup.exe          pattern(CANCEL_SIZE)
//   /slow.exe           announces 1 MiB, sends 1000 bytes, then holds (10 s) and hangs up
//   /trickle.exe        announces 1 MiB, sends 200 bytes every 50 ms (for at most 20 s)
//   /huge.exe           announces 2 GiB, sends 1000 bytes, then holds (10 s) and hangs up

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zerbavo::test {

inline constexpr std::size_t INSTALLER_SIZE = 300000;
inline constexpr std::size_t SHORT_SIZE = 200000;
inline constexpr std::size_t SETUP_SIZE = 100000;
inline constexpr std::size_t CANCEL_SIZE = 3 * 65536;

// Bytes that differ from one offset to the next, so a misplaced chunk shows.
std::string pattern(std::size_t size);

class UpdateServer {
public:
    // Serving when made; throws when there is no server.
    UpdateServer();
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    // https://127.0.0.1:<port><path>
    std::string url(std::string_view path) const;
    // http:// on the same port (not served: for refusals).
    std::string plain_url(std::string_view path) const;
    std::filesystem::path ca_file() const;
    // Lets the handlers that hold their answer go at once (a server of our own only).
    void release();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zerbavo::test
