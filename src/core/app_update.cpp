#include "core/app_update.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <nlohmann/json.hpp>

#include "core/application.h"
#include "core/database/leaderboard.h"
#include "core/paths.h"
#include "platform/network.h"

#ifndef ZERBAVO_UPDATE_HOST
#define ZERBAVO_UPDATE_HOST "zerbavo.example.org"
#endif

namespace zerbavo::app_update {
namespace fs = std::filesystem;

const char* const VERSION_INFO_URL =
    "https://" ZERBAVO_UPDATE_HOST "/media/versions/zerbavo_version_info.json";

namespace {

const char* const INVALID = "Invalid update information.";
const char* const INCOMPLETE = "Incomplete update information.";
const char* const UNCHECKED = "The download could not be checked.";
// The document is a few lines; a server sending more is not the one we know.
constexpr std::size_t MAX_DOCUMENT_SIZE = 1 << 20;
// Deeper values are not ours either, and writing them back as text would recurse that deep.
constexpr int MAX_DOCUMENT_DEPTH = 64;

bool is_https(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() < scheme.size()) return false;
    return std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
        return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
    });
}

// Offset of the first ill-formed sequence, or nothing when the text is valid UTF-8.
std::optional<std::size_t> invalid_utf8_at(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return static_cast<std::size_t>(start);
    }
    return std::nullopt;
}

std::string value_text(const nlohmann::json& document, const char* key) {
    const auto found = document.find(key);
    if (found == document.end()) return {};
    if (found->is_string()) return database::trimmed_name(found->get_ref<const std::string&>());
    return database::trimmed_name(
        found->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool is_hex_digest(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

int compare_numbers(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// --- the HTTP client -------------------------------------------------------------------------

// The HTTPS client, set up once before any handle exists.
const platform::CurlCalls& curl_client() {
    const platform::CurlCalls* calls = platform::curl_calls();
    if (!calls) throw UpdateError("The HTTPS client (libcurl) could not be loaded.");
    return *calls;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_client().easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

struct Request {
    Easy handle;
    std::array<char, CURL_ERROR_SIZE> error{};
};

// One GET to an HTTPS address: certificates always verified, redirects followed but only to
// HTTPS, `timeout` bounding the connection and every wait for data.
std::unique_ptr<Request> make_request(const std::string& url, int timeout,
                                      const fs::path& ca_bundle) {
    if (!is_https(url)) throw UpdateError("The update address is not an HTTPS address.");
    const platform::CurlCalls& curl = curl_client();
    auto request = std::make_unique<Request>();
    request->handle.reset(curl.easy_init());
    CURL* h = request->handle.get();
    if (!h) throw UpdateError("The HTTP client could not be started.");
    const long seconds = std::max(timeout, 1);
    curl.easy_setopt(h, CURLOPT_ERRORBUFFER, request->error.data());
    curl.easy_setopt(h, CURLOPT_URL, url.c_str());
    curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl.easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, seconds);
    // Less than one byte a second over the time-out: the server has stopped sending.
    curl.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, seconds);
    curl.easy_setopt(h, CURLOPT_USERAGENT,
                     (std::string(application::name) + "/" + application::version).c_str());
    if (!ca_bundle.empty()) curl.easy_setopt(h, CURLOPT_CAINFO, paths::to_utf8(ca_bundle).c_str());
    return request;
}

std::string failure_text(Request& request, CURLcode code) {
    // Every address is checked for HTTPS before the request, so only a redirect gets here.
    if (code == CURLE_UNSUPPORTED_PROTOCOL)
        return "The update server redirected to an address that is not HTTPS.";
    if (request.error[0] != '\0') return request.error.data();
    return curl_client().easy_strerror(code);
}

// --- the download ----------------------------------------------------------------------------

class Download {
public:
    Download(fs::path destination, const DownloadOptions& options)
        : destination_(std::move(destination)), options_(options) {
        if (!options_.sha256.empty()) {
            digest_ = platform::Sha256::start();
            if (!digest_) throw UpdateError(UNCHECKED);
        }
    }

    bool cancel_requested() const {
        return options_.cancel_event && options_.cancel_event->is_set();
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) {
        static_cast<Download*>(self)->header(std::string_view(data, size * count));
        return size * count;
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) {
        return static_cast<Download*>(self)->body(data, size * count);
    }

    static int on_wait(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        // Also seen while a read waits, so a stalled server does not hold a cancellation.
        auto* download = static_cast<Download*>(self);
        if (!download->cancel_requested()) return 0;
        download->cancelled_ = true;
        return 1;
    }

    // Closes the file; false (with the reason kept) when the last bytes could not be written.
    bool close() {
        if (!file_.is_open()) return true;
        file_.close();
        if (file_.fail()) return fail_writing(errno);
        return true;
    }

    void ensure_file() {
        if (!opened_) open();
    }

    void remove_file() {
        file_.close();
        std::error_code ignored;
        fs::remove(destination_, ignored);
    }

    // Empty when the system failed to hash.
    std::string hex_digest() {
        const auto bytes = digest_->finish();
        if (!bytes) return {};
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (unsigned char byte : *bytes) {
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        return text;
    }

    bool cancelled_ = false;
    std::string write_failure;
    std::exception_ptr callback_failure;

private:
    void header(std::string_view line) {
        // Every response of a redirect chain brings its own headers; the last one counts.
        if (line.starts_with("HTTP/")) {
            total_ = 0;
            return;
        }
        constexpr std::string_view name = "content-length:";
        if (line.size() < name.size()) return;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char c = line[i];
            if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != name[i]) return;
        }
        std::string_view value = line.substr(name.size());
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' ||
                                  value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        std::uint64_t parsed = 0;
        if (value.empty()) return;
        for (char c : value) {
            if (c < '0' || c > '9') return;
            if (parsed > (UINT64_MAX - 9) / 10) return;  // no size we could count to
            parsed = parsed * 10 + static_cast<std::uint64_t>(c - '0');
        }
        total_ = parsed;
    }

    std::size_t body(const char* data, std::size_t size) {
        if (cancel_requested()) {
            cancelled_ = true;
            return 0;
        }
        if (!opened_ && !open()) return 0;
        file_.write(data, static_cast<std::streamsize>(size));
        if (!file_) {
            fail_writing(errno);
            return 0;
        }
        downloaded_ += size;
        if (digest_) digest_->add(data, size);  // a failure shows in hex_digest
        if (options_.progress_callback) {
            try {
                options_.progress_callback(downloaded_, total_);
            } catch (...) {
                callback_failure = std::current_exception();
                return 0;
            }
        }
        if (cancel_requested()) {
            cancelled_ = true;
            return 0;
        }
        return size;
    }

    bool open() {
        opened_ = true;
        file_.open(destination_, std::ios::binary | std::ios::trunc);
        if (!file_) return fail_writing(errno);
        return true;
    }

    bool fail_writing(int error) {
        write_failure = "Could not write " + paths::to_utf8(destination_) + ": " +
                        std::generic_category().message(error ? error : EIO);
        return false;
    }

    fs::path destination_;
    const DownloadOptions& options_;
    std::ofstream file_;
    bool opened_ = false;
    std::uint64_t downloaded_ = 0;
    std::uint64_t total_ = 0;
    std::unique_ptr<platform::Sha256> digest_;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target) {
    auto* body = static_cast<std::string*>(target);
    if (body->size() + size * count > MAX_DOCUMENT_SIZE) return 0;
    body->append(data, size * count);
    return size * count;
}

bool is_forbidden_byte(unsigned char c) {
    static constexpr std::string_view windows_forbidden = "<>:\"/\\|?*";
    return c < 0x20 || c == 0x7F ||
           windows_forbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_reserved_device_name(std::string_view name) {
    // Windows reserves these with any extension and trailing spaces: "con.txt", "NUL ".
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
        stem == "CONOUT$")
        return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
           stem[3] >= '0' && stem[3] <= '9';
}

constexpr std::size_t MAX_FILE_NAME = 255;

bool is_safe_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > MAX_FILE_NAME) return false;
    if (name.back() == '.' || name.back() == ' ') return false;  // Windows drops them silently
    if (invalid_utf8_at(name)) return false;
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return is_forbidden_byte(static_cast<unsigned char>(c)); }))
        return false;
    return !is_reserved_device_name(name);
}

std::string fallback_file_name(std::string_view version) {
    std::string clean;
    const auto* s = reinterpret_cast<const uint8_t*>(version.data());
    const int32_t length = static_cast<int32_t>(version.size());
    for (int32_t i = 0; i < length && clean.size() < 200;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0 || (i - start == 1 && is_forbidden_byte(static_cast<unsigned char>(c))))
            clean += '_';
        else
            clean.append(version.substr(start, i - start));
    }
    return "zerbavo_update_" + clean + ".exe";
}

}  // namespace

std::vector<std::string> version_parts(std::string_view version) {
    std::vector<std::string> parts;
    const auto* s = reinterpret_cast<const uint8_t*>(version.data());
    const int32_t length = static_cast<int32_t>(version.size());
    bool in_run = false;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        const int32_t digit = c >= 0 && u_isdigit(c) ? u_charDigitValue(c) : -1;
        if (digit < 0 || digit > 9) {
            in_run = false;
            continue;
        }
        if (!in_run) parts.emplace_back();
        in_run = true;
        std::string& part = parts.back();
        if (part.empty() && digit == 0) continue;  // leading zeros do not count
        part += static_cast<char>('0' + digit);
    }
    for (std::string& part : parts)
        if (part.empty()) part.push_back('0');  // not = "0": a false -Wrestrict in GCC 12
    if (parts.empty()) parts.emplace_back("0");
    return parts;
}

bool is_newer_version(std::string_view remote_version, std::string_view current_version) {
    const auto remote = version_parts(remote_version);
    const auto current = version_parts(current_version);
    const std::string zero = "0";
    for (std::size_t i = 0; i < std::max(remote.size(), current.size()); ++i) {
        const int order = compare_numbers(i < remote.size() ? remote[i] : zero,
                                          i < current.size() ? current[i] : zero);
        if (order != 0) return order > 0;
    }
    return false;
}

bool is_newer_version(std::string_view remote_version) {
    return is_newer_version(remote_version, application::version);
}

UpdateInfo parse_update_info(std::string_view body) {
    if (const auto at = invalid_utf8_at(body))
        throw UpdateError("The update information is not valid UTF-8 (byte " + std::to_string(*at) +
                          ").");
    // The JSON reader would skip a byte-order mark; a JSON text must not start with one.
    if (body.starts_with("\xEF\xBB\xBF")) throw UpdateError(INVALID);
    struct TooDeep {};
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(
            body, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
                if (depth > MAX_DOCUMENT_DEPTH) throw TooDeep{};
                return true;
            });
    } catch (const nlohmann::json::exception&) {
        throw UpdateError(INVALID);
    } catch (const TooDeep&) {
        throw UpdateError(INVALID);
    }
    if (!document.is_object()) throw UpdateError(INVALID);
    UpdateInfo info;
    info.version = value_text(document, "version");
    info.url = value_text(document, "url");
    if (info.version.empty() || info.url.empty()) throw UpdateError(INCOMPLETE);
    if (document.contains("sha256")) {
        info.sha256 = value_text(document, "sha256");
        if (!document["sha256"].is_string() || !is_hex_digest(info.sha256))
            throw UpdateError(INVALID);
        std::transform(info.sha256.begin(), info.sha256.end(), info.sha256.begin(),
                       [](char c) { return c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c; });
    }
    info.available = is_newer_version(info.version);
    return info;
}

UpdateInfo fetch_update_info(int timeout, const std::string& address, const fs::path& ca_bundle) {
    auto request = make_request(address, timeout, ca_bundle);
    std::string body;
    const platform::CurlCalls& curl = curl_client();
    curl.easy_setopt(request->handle.get(), CURLOPT_WRITEFUNCTION, append_body);
    curl.easy_setopt(request->handle.get(), CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl.easy_perform(request->handle.get());
    if (code == CURLE_WRITE_ERROR) throw UpdateError("The update information is too large.");
    if (code != CURLE_OK) throw UpdateError(failure_text(*request, code));
    return parse_update_info(body);
}

std::string update_file_name(std::string_view url, std::string_view version) {
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    const std::size_t scheme_end = path.find("://");
    if (path.starts_with("//")) {
        path.remove_prefix(2);
        path = path.substr(std::min(path.find('/'), path.size()));
    } else if (scheme_end != std::string_view::npos && path.find('/') > scheme_end) {
        path.remove_prefix(scheme_end + 3);
        path = path.substr(std::min(path.find('/'), path.size()));
    }
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const std::string_view name = path.substr(path.rfind('/') + 1);
    if (is_safe_file_name(name)) return std::string(name);
    return fallback_file_name(version);
}

fs::path update_download_path(std::string_view url, std::string_view version) {
    const fs::path folder = paths::data_path() / "updates";
    fs::create_directories(folder);
    return folder / paths::from_utf8(update_file_name(url, version));
}

fs::path download_update(const std::string& url, const std::string& version,
                         const DownloadOptions& options) {
    fs::path destination;
    auto request = make_request(url, options.timeout, options.ca_bundle);
    try {
        destination = update_download_path(url, version);
    } catch (const std::exception& failure) {
        throw UpdateError(failure.what());
    }
    Download download(destination, options);
    if (download.cancel_requested()) throw UpdateCancelled();

    const platform::CurlCalls& curl = curl_client();
    CURL* h = request->handle.get();
    curl.easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(DOWNLOAD_CHUNK_SIZE));
    curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, Download::on_header);
    curl.easy_setopt(h, CURLOPT_HEADERDATA, &download);
    curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, Download::on_body);
    curl.easy_setopt(h, CURLOPT_WRITEDATA, &download);
    curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, Download::on_wait);
    curl.easy_setopt(h, CURLOPT_XFERINFODATA, &download);
    curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl.easy_perform(h);

    download.close();  // a failure leaves its reason in write_failure
    if (download.cancelled_ || download.cancel_requested()) {
        download.remove_file();
        throw UpdateCancelled();
    }
    if (download.callback_failure) std::rethrow_exception(download.callback_failure);
    if (!download.write_failure.empty()) throw UpdateError(download.write_failure);
    if (code != CURLE_OK) throw UpdateError(failure_text(*request, code));
    // An empty body still leaves the file it names.
    download.ensure_file();
    if (!download.close()) throw UpdateError(download.write_failure);

    std::string expected = options.sha256;
    std::transform(expected.begin(), expected.end(), expected.begin(),
                   [](char c) { return c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c; });
    if (!expected.empty()) {
        // A file that could not be checked is no more to be kept than one that failed the check.
        const std::string actual = download.hex_digest();
        if (actual != expected) download.remove_file();
        if (actual.empty()) throw UpdateError(UNCHECKED);
        if (actual != expected)
            throw UpdateError("The downloaded update does not match its published SHA-256 digest.");
    }
    return destination;
}

}  // namespace zerbavo::app_update
