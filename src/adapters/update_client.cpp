#include "adapters/update_client.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>

#include <curl/curl.h>

#include "core/application.h"
#include "core/paths.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/network.h"

namespace zerbavo::app_update {
namespace fs = std::filesystem;

namespace {

const char* const UNCHECKED = "The download could not be checked.";
// The document is a few lines; a server sending more is not the one we know.
constexpr std::size_t MAX_DOCUMENT_SIZE = 1 << 20;

// --- the HTTP client -------------------------------------------------------------------------

const char* const UNSAFE_CLIENT =
    "لا يستطيع مكون الاتصال (libcurl) في هذا النظام أن يطبق شروط الأمان التي يحتاجها التحديث، "
    "فلم يطلب شيء. يلزم الإصدار 7.85 منه أو أحدث.";

// The HTTPS client, set up once before any handle exists; `calls` stands in for it in tests.
const platform::CurlCalls& curl_client(const platform::CurlCalls* calls = nullptr) {
    if (!calls) calls = platform::curl_calls();
    if (!calls) throw UpdateError("The HTTPS client (libcurl) could not be loaded.");
    return *calls;
}

struct EasyDeleter {
    const platform::CurlCalls* curl;
    void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

struct Request {
    explicit Request(const platform::CurlCalls& calls)
        : curl(calls), handle(calls.easy_init(), EasyDeleter{&calls}) {}

    // Every option is one the transfer relies on: a libcurl that cannot apply it (an older one
    // does not know CURLOPT_PROTOCOLS_STR) must not fetch without it.
    template <class Value>
    void set(CURLoption option, Value value) {
        if (curl.easy_setopt(handle.get(), option, value) != CURLE_OK)
            throw UpdateError(UNSAFE_CLIENT);
    }

    const platform::CurlCalls& curl;
    Easy handle;
    std::array<char, CURL_ERROR_SIZE> error{};
};

// One GET to an HTTPS address: certificates always verified, redirects followed but only to
// HTTPS, `timeout` bounding the connection and every wait for data.
std::unique_ptr<Request> make_request(const std::string& url, int timeout,
                                      const fs::path& ca_bundle, const platform::CurlCalls* calls) {
    require_https(url);
    auto request = std::make_unique<Request>(curl_client(calls));
    if (!request->handle) throw UpdateError("The HTTP client could not be started.");
    const long seconds = std::max(timeout, 1);
    request->set(CURLOPT_ERRORBUFFER, request->error.data());
    request->set(CURLOPT_URL, url.c_str());
    request->set(CURLOPT_PROTOCOLS_STR, "https");
    request->set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    request->set(CURLOPT_SSL_VERIFYPEER, 1L);
    request->set(CURLOPT_SSL_VERIFYHOST, 2L);
    request->set(CURLOPT_FOLLOWLOCATION, 1L);
    request->set(CURLOPT_MAXREDIRS, 10L);
    request->set(CURLOPT_FAILONERROR, 1L);
    request->set(CURLOPT_NOSIGNAL, 1L);
    request->set(CURLOPT_CONNECTTIMEOUT, seconds);
    // Less than one byte a second over the time-out: the server has stopped sending.
    request->set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    request->set(CURLOPT_LOW_SPEED_TIME, seconds);
    const std::string agent = std::string(application::name) + "/" + application::version;
    request->set(CURLOPT_USERAGENT, agent.c_str());
    if (!ca_bundle.empty()) request->set(CURLOPT_CAINFO, paths::to_utf8(ca_bundle).c_str());
    return request;
}

std::string failure_text(Request& request, CURLcode code) {
    // Every address is checked for HTTPS before the request, so only a redirect gets here.
    if (code == CURLE_UNSUPPORTED_PROTOCOL)
        return "The update server redirected to an address that is not HTTPS.";
    if (request.error[0] != '\0') return request.error.data();
    return request.curl.easy_strerror(code);
}

// --- the download ----------------------------------------------------------------------------

const char* const INCOMPLETE_DOWNLOAD = "انقطع التنزيل قبل أن يصل ملف التحديث كله.";
const char* const TOO_SLOW = "كان التنزيل بطيئا جدا فأوقف. حاول مرة أخرى لاحقا.";
const char* const UNSAFE_FOLDER = "مجلد التحديثات ليس مجلدا عاديا، فلم يُنزَّل فيه شيء: ";

std::string random_hex() {
    std::random_device device;
    std::uniform_int_distribution<std::uint64_t> draw;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(draw(device)));
    return text;
}

std::string failure(const char* what, const fs::path& path, const std::error_code& error) {
    return std::string(what) + paths::to_utf8(path) + ": " + error.message();
}

// A folder of one download inside `updates`, made new so that nothing in it was put there by
// anyone else, and the place the installer starts from. The bytes arrive under a name no
// system runs; only checked bytes get the installer's name. Unless kept, it goes with its file.
class DownloadFolder {
public:
    explicit DownloadFolder(std::string file_name) {
        const fs::path updates = paths::data_path() / "updates";
        std::error_code error;
        fs::create_directories(updates, error);
        if (error) throw UpdateError(failure("Could not create ", updates, error));
        // A link here could lead the download anywhere.
        if (!platform::is_plain_directory(updates))
            throw UpdateError(UNSAFE_FOLDER + paths::to_utf8(updates));
        for (int attempt = 0;; ++attempt) {
            folder_ = updates / ("download-" + random_hex());
            error = platform::create_new_directory(folder_);
            if (!error) break;
            if (attempt == 4) throw UpdateError(failure("Could not create ", folder_, error));
        }
        partial_ = folder_ / "download.part";
        final_ = folder_ / paths::from_utf8(file_name);
        file_ = platform::NewFile::create(partial_, error);
        if (!file_) {
            remove();
            throw UpdateError(failure("Could not write ", partial_, error));
        }
    }
    ~DownloadFolder() {
        if (!kept_) remove();
    }

    platform::NewFile& file() { return *file_; }
    const fs::path& partial() const { return partial_; }

    // Gives the checked file its name and keeps the folder.
    fs::path keep() {
        std::error_code error = file_->close();
        if (error) throw UpdateError(failure("Could not write ", partial_, error));
        fs::rename(partial_, final_, error);
        if (error) throw UpdateError(failure("Could not write ", final_, error));
        kept_ = true;
        return final_;
    }

private:
    void remove() {
        if (file_) file_->close();
        std::error_code ignored;
        fs::remove(partial_, ignored);
        fs::remove(folder_, ignored);
    }

    fs::path folder_, partial_, final_;
    std::unique_ptr<platform::NewFile> file_;
    bool kept_ = false;
};

std::string too_large(std::uint64_t max_size) {
    return "ملف التحديث أكبر من " + std::to_string(max_size / 1048576) +
           " ميجابايت، وهو أكبر حجم يقبله البرنامج، فلم يحفظ.";
}

class Download {
public:
    Download(DownloadFolder& folder, const DownloadOptions& options)
        : folder_(folder), options_(options), start_(std::chrono::steady_clock::now()) {
        if (!options_.sha256.empty()) {
            digest_ = platform::Sha256::start();
            if (!digest_) throw UpdateError(UNCHECKED);
        }
    }

    bool cancel_requested() const {
        return options_.cancel_event && options_.cancel_event->is_set();
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) {
        auto* download = static_cast<Download*>(self);
        download->header(std::string_view(data, size * count));
        return download->too_large_ ? 0 : size * count;
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) {
        return static_cast<Download*>(self)->body(data, size * count);
    }

    static int on_wait(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        // Also seen while a read waits, so a stalled server does not hold a cancellation.
        auto* download = static_cast<Download*>(self);
        if (download->cancel_requested()) {
            download->cancelled_ = true;
            return 1;
        }
        return download->too_slow() ? 1 : 0;
    }

    // The refusal that ended the transfer, if any.
    std::string refusal() const {
        if (too_large_) return too_large(options_.max_size);
        if (too_slow_) return TOO_SLOW;
        return {};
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

    // Fewer bytes than announced: the rest never came.
    bool incomplete() const { return total_ != 0 && downloaded_ != total_; }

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
        if (!text::starts_with_ignoring_ascii_case(line, name)) return;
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
        too_large_ = total_ > options_.max_size;
    }

    bool too_slow() {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double allowed =
            std::max(options_.timeout, 1) +
            static_cast<double>(downloaded_) /
                static_cast<double>(std::max<std::uint64_t>(options_.min_average_rate, 1));
        too_slow_ = too_slow_ || seconds > allowed;
        return too_slow_;
    }

    std::size_t body(const char* data, std::size_t size) {
        if (cancel_requested()) {
            cancelled_ = true;
            return 0;
        }
        if (downloaded_ > options_.max_size || size > options_.max_size - downloaded_) {
            too_large_ = true;
            return 0;
        }
        if (too_slow()) return 0;
        if (const std::error_code error = folder_.file().write(data, size)) {
            write_failure = failure("Could not write ", folder_.partial(), error);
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

    DownloadFolder& folder_;
    const DownloadOptions& options_;
    std::chrono::steady_clock::time_point start_;
    bool too_large_ = false;
    bool too_slow_ = false;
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

}  // namespace

UpdateInfo fetch_update_info(int timeout, const std::string& address, const fs::path& ca_bundle,
                             const platform::CurlCalls* curl) {
    auto request = make_request(address, timeout, ca_bundle, curl);
    std::string body;
    request->set(CURLOPT_WRITEFUNCTION, append_body);
    request->set(CURLOPT_WRITEDATA, &body);
    const CURLcode code = request->curl.easy_perform(request->handle.get());
    if (code == CURLE_WRITE_ERROR) throw UpdateError("The update information is too large.");
    if (code != CURLE_OK)
        throw UpdateError(failure_text(*request, code), transfer_failure_kind(code));
    return parse_update_info(body);
}

fs::path download_update(const std::string& url, const std::string& version,
                         const DownloadOptions& options) {
    auto request = make_request(url, options.timeout, options.ca_bundle, options.curl);
    if (options.cancel_event && options.cancel_event->is_set()) throw UpdateCancelled();
    DownloadFolder folder(update_file_name(url, version));
    Download download(folder, options);

    request->set(CURLOPT_BUFFERSIZE, static_cast<long>(DOWNLOAD_CHUNK_SIZE));
    request->set(CURLOPT_HEADERFUNCTION, Download::on_header);
    request->set(CURLOPT_HEADERDATA, &download);
    request->set(CURLOPT_WRITEFUNCTION, Download::on_body);
    request->set(CURLOPT_WRITEDATA, &download);
    request->set(CURLOPT_XFERINFOFUNCTION, Download::on_wait);
    request->set(CURLOPT_XFERINFODATA, &download);
    request->set(CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = request->curl.easy_perform(request->handle.get());

    if (download.cancelled_ || download.cancel_requested()) throw UpdateCancelled();
    if (download.callback_failure) std::rethrow_exception(download.callback_failure);
    if (!download.write_failure.empty()) throw UpdateError(download.write_failure);
    if (const std::string refusal = download.refusal(); !refusal.empty())
        throw UpdateError(refusal);
    if (code != CURLE_OK)
        throw UpdateError(failure_text(*request, code), transfer_failure_kind(code));
    if (download.incomplete()) throw UpdateError(INCOMPLETE_DOWNLOAD);

    const std::string expected = text::ascii_lower(options.sha256);
    if (!expected.empty()) {
        // A file that could not be checked is no more to be kept than one that failed the check.
        const std::string actual = download.hex_digest();
        if (actual.empty()) throw UpdateError(UNCHECKED);
        if (actual != expected)
            throw UpdateError("The downloaded update does not match its published SHA-256 digest.",
                              FailureKind::digest_mismatch);
    }
    return folder.keep();
}

}  // namespace zerbavo::app_update
