/*
 * Supplies the curl function table and a streaming SHA-256 hasher, each with one implementation
 * per platform behind the same entry point. On Windows the table points at linked functions and
 * hashing goes through CNG; elsewhere both rest on symbols looked up in shared libraries, and a
 * library lacking one of them counts as not loaded. A hasher is opened by start, fed by add as
 * often as needed, and read once by finish; after a failed add the later calls fail too.
 */
#include "platform/network.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>
#else
#include <openssl/evp.h>

#include <initializer_list>

#include "platform/platform.h"
#endif

namespace zerbavo::platform {

#ifdef _WIN32

const CurlCalls* curl_calls() {
    // The static is initialised once even if threads race here; a failure is remembered as null
    // and not retried.
    static const CurlCalls* const calls = []() -> const CurlCalls* {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
        static const CurlCalls linked{curl_easy_init, curl_easy_setopt, curl_easy_perform,
                                      curl_easy_cleanup, curl_easy_strerror};
        return &linked;
    }();
    return calls;
}

namespace {

class CngSha256 final : public Sha256 {
public:
    // The hash goes before the provider it was created from; either is null if open stopped early.
    ~CngSha256() override {
        if (hash_) BCryptDestroyHash(hash_);
        if (algorithm_) BCryptCloseAlgorithmProvider(algorithm_, 0);
    }

    bool open() {
        // The system keeps the hash object itself when given no buffer for it.
        return BCRYPT_SUCCESS(
                   BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
               BCRYPT_SUCCESS(BCryptCreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0));
    }

    bool add(const void* data, std::size_t size) override {
        auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
        while (ok_ && size > 0) {
            // BCryptHashData takes a 32-bit length, so larger input is split: 2.5 GiB goes in as
            // 1, 1 and 0.5 GiB.
            const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
            ok_ = BCRYPT_SUCCESS(BCryptHashData(hash_, bytes, piece, 0));
            bytes += piece;
            size -= piece;
        }
        return ok_;
    }

    std::optional<Digest> finish() override {
        Digest digest{};
        if (!ok_ || !BCRYPT_SUCCESS(BCryptFinishHash(hash_, digest.data(),
                                                     static_cast<ULONG>(digest.size()), 0)))
            return std::nullopt;
        // A finished hash object takes no more data, so later calls must stop at this flag.
        ok_ = false;
        return digest;
    }

private:
    BCRYPT_ALG_HANDLE algorithm_ = nullptr;
    BCRYPT_HASH_HANDLE hash_ = nullptr;
    bool ok_ = true;
};

}  // namespace

std::unique_ptr<Sha256> Sha256::start() {
    auto sha = std::make_unique<CngSha256>();
    if (!sha->open()) return nullptr;
    return sha;
}

#else

namespace {

// The first of `names` that loads; it stays mapped.
std::unique_ptr<DynamicLibrary> open_first(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (auto library = DynamicLibrary::open(name, true)) return library;
    return nullptr;
}

// Function is deduced from the pointer being filled, so the cast matches its declared signature.
// The flag only ever drops to false, so one test after the last bind covers them all.
template <class Function>
void bind(const DynamicLibrary& library, Function*& function, const char* name, bool& complete) {
    function = reinterpret_cast<Function*>(library.symbol(name));
    complete = complete && function != nullptr;
}

// A null library marks the table as unusable, whatever its pointers hold.
struct LoadedCurl {
    std::unique_ptr<DynamicLibrary> library;
    CurlCalls calls;
};

// OpenSSL's digest calls from libcrypto.
struct Crypto {
    std::unique_ptr<DynamicLibrary> library;
    EVP_MD_CTX* (*md_ctx_new)() = nullptr;
    void (*md_ctx_free)(EVP_MD_CTX*) = nullptr;
    const EVP_MD* (*sha256)() = nullptr;
    int (*digest_init_ex)(EVP_MD_CTX*, const EVP_MD*, ENGINE*) = nullptr;
    int (*digest_update)(EVP_MD_CTX*, const void*, size_t) = nullptr;
    int (*digest_final_ex)(EVP_MD_CTX*, unsigned char*, unsigned int*) = nullptr;

    // Null when libcrypto cannot be loaded.
    static const Crypto* get() {
        static const Crypto loaded = [] {
            Crypto c;
            c.library = open_first({"libcrypto.so.3"});
            if (!c.library) return c;
            bool complete = true;
            bind(*c.library, c.md_ctx_new, "EVP_MD_CTX_new", complete);
            bind(*c.library, c.md_ctx_free, "EVP_MD_CTX_free", complete);
            bind(*c.library, c.sha256, "EVP_sha256", complete);
            bind(*c.library, c.digest_init_ex, "EVP_DigestInit_ex", complete);
            bind(*c.library, c.digest_update, "EVP_DigestUpdate", complete);
            bind(*c.library, c.digest_final_ex, "EVP_DigestFinal_ex", complete);
            // One missing symbol rejects the whole table, since callers use the pointers without
            // checking them.
            if (!complete) c.library.reset();
            return c;
        }();
        return loaded.library ? &loaded : nullptr;
    }
};

class OpenSslSha256 final : public Sha256 {
public:
    explicit OpenSslSha256(const Crypto& crypto) : crypto_(crypto) {}
    ~OpenSslSha256() override {
        if (context_) crypto_.md_ctx_free(context_);
    }

    bool open() {
        context_ = crypto_.md_ctx_new();
        // EVP calls report success as 1; a null context ends the test before it is used.
        return context_ && crypto_.digest_init_ex(context_, crypto_.sha256(), nullptr) == 1;
    }

    bool add(const void* data, std::size_t size) override {
        // After one failure the short circuit keeps libcrypto from being called again.
        ok_ = ok_ && crypto_.digest_update(context_, data, size) == 1;
        return ok_;
    }

    std::optional<Digest> finish() override {
        Digest digest{};
        unsigned int length = 0;
        // The length written must be the full 32 bytes, or the digest is refused.
        if (!ok_ || crypto_.digest_final_ex(context_, digest.data(), &length) != 1 ||
            length != digest.size())
            return std::nullopt;
        ok_ = false;
        return digest;
    }

private:
    // The reference stays valid because Crypto::get hands out a static object.
    const Crypto& crypto_;
    EVP_MD_CTX* context_ = nullptr;
    bool ok_ = true;
};

}  // namespace

const CurlCalls* curl_calls() {
    static const LoadedCurl loaded = [] {
        LoadedCurl c;
        // The second name, curl's GnuTLS build, is tried only if the first does not load.
        c.library = open_first({"libcurl.so.4", "libcurl-gnutls.so.4"});
        if (!c.library) return c;
        bool complete = true;
        CURLcode (*global_init)(long) = nullptr;
        bind(*c.library, global_init, "curl_global_init", complete);
        bind(*c.library, c.calls.easy_init, "curl_easy_init", complete);
        bind(*c.library, c.calls.easy_setopt, "curl_easy_setopt", complete);
        bind(*c.library, c.calls.easy_perform, "curl_easy_perform", complete);
        bind(*c.library, c.calls.easy_cleanup, "curl_easy_cleanup", complete);
        bind(*c.library, c.calls.easy_strerror, "curl_easy_strerror", complete);
        // Testing complete first keeps a null global_init from being called.
        if (!complete || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.library.reset();
        return c;
    }();
    return loaded.library ? &loaded.calls : nullptr;
}

std::unique_ptr<Sha256> Sha256::start() {
    const Crypto* crypto = Crypto::get();
    if (!crypto) return nullptr;
    auto sha = std::make_unique<OpenSslSha256>(*crypto);
    // Returning here destroys the hasher, which frees a context that was created but not
    // initialised.
    if (!sha->open()) return nullptr;
    return sha;
}

#endif

}  // namespace zerbavo::platform
