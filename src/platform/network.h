#pragma once
// What the update service needs of the system: libcurl and SHA-256. On Linux both come from
// shared libraries loaded at their first use, so start-up does not pay for them and the two
// dozen libraries behind them; on Windows curl is linked in (Schannel) and SHA-256 is the
// system's own (CNG).

#include <array>
#include <cstddef>
#include <memory>
#include <optional>

#include <curl/curl.h>

namespace zerbavo::platform {

// The libcurl calls the service makes.
struct CurlCalls {
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
};

// Set up once for the process (curl_global_init has run); null when libcurl cannot be loaded.
const CurlCalls* curl_calls();

class Sha256 {
public:
    using Digest = std::array<unsigned char, 32>;
    // Null when the system offers no SHA-256.
    static std::unique_ptr<Sha256> start();
    virtual ~Sha256() = default;
    // False when the system failed; the digest is then lost.
    virtual bool add(const void* data, std::size_t size) = 0;
    // Nothing after a failure. Call once.
    virtual std::optional<Digest> finish() = 0;
};

}  // namespace zerbavo::platform
