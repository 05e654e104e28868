#include "core/app_update.h"

#include <algorithm>
#include <optional>

#include <unicode/uchar.h>
#include <nlohmann/json.hpp>

#include "core/application.h"
#include "core/database/leaderboard.h"
#include "core/paths.h"
#include "core/text.h"

#ifndef ZERBAVO_UPDATE_HOST
#define ZERBAVO_UPDATE_HOST "zerbavo.example.org"
#endif
#ifndef ZERBAVO_UPDATE_MAX_MIB
#define ZERBAVO_UPDATE_MAX_MIB 512
#endif

namespace zerbavo::app_update {
namespace fs = std::filesystem;

const char* const VERSION_INFO_URL =
    "https://" ZERBAVO_UPDATE_HOST "/media/versions/zerbavo_version_info.json";
const std::uint64_t MAX_DOWNLOAD_SIZE = std::uint64_t{ZERBAVO_UPDATE_MAX_MIB} * 1024 * 1024;

namespace {

const char* const INVALID = "Invalid update information.";
const char* const INCOMPLETE = "Incomplete update information.";
// Deeper values are not ours either, and writing them back as text would recurse that deep.
constexpr int MAX_DOCUMENT_DEPTH = 64;

// Offset of the first ill-formed sequence, or nothing when the text is valid UTF-8.
std::optional<std::size_t> invalid_utf8_at(std::string_view text) {
    for (text::Utf8Walker walk(text); walk.next();)
        if (walk.value() < 0) return walk.offset();
    return std::nullopt;
}

// The trimmed text of a key; empty when missing. Every value we read is a string: anything else
// is not a document of ours.
std::string value_text(const nlohmann::json& document, const char* key) {
    const auto found = document.find(key);
    if (found == document.end()) return {};
    if (!found->is_string()) throw UpdateError(INVALID);
    return database::trimmed_name(found->get_ref<const std::string&>());
}

constexpr std::size_t MAX_VERSION_LENGTH = 32;
constexpr std::size_t MAX_ADDRESS_LENGTH = 2048;

// Digits (of any script) and the separators . - _, at most 32 characters: a text of any other
// shape would run the prompt off the screen or be read out at length.
bool is_version_text(std::string_view text) {
    std::size_t characters = 0;
    bool digit = false;
    for (text::Utf8Walker walk(text); walk.next(); ++characters) {
        const std::int32_t c = walk.value();
        if (c == '.' || c == '-' || c == '_') continue;
        if (c < 0 || !u_isdigit(c)) return false;
        digit = true;
    }
    return digit && characters <= MAX_VERSION_LENGTH;
}

// An HTTPS address without spaces or controls, of a length an address has.
bool is_address_text(std::string_view text) {
    return text.size() <= MAX_ADDRESS_LENGTH && std::none_of(text.begin(), text.end(), [](char c) {
               return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
           });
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

bool is_forbidden_byte(unsigned char c) {
    static constexpr std::string_view windows_forbidden = "<>:\"/\\|?*";
    return c < 0x20 || c == 0x7F ||
           windows_forbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_reserved_device_name(std::string_view name) {
    // Windows reserves these with any extension and trailing spaces: "con.txt", "NUL ".
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    stem = text::ascii_upper(stem);
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
        stem == "CONOUT$")
        return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
           stem[3] >= '0' && stem[3] <= '9';
}

constexpr std::size_t MAX_FILE_NAME = 255;

// Characters that are not shown as themselves: controls, line breaks and format characters,
// the bidirectional ones among them, which can make "notes\u202Etxt.exe" read as a text file.
bool is_hidden_character(UChar32 c) {
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return true;
        default:
            return false;
    }
}

bool has_hidden_character(std::string_view text) {
    for (text::Utf8Walker walk(text); walk.next();)
        if (walk.value() >= 0 && is_hidden_character(walk.value())) return true;
    return false;
}

bool is_safe_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > MAX_FILE_NAME) return false;
    if (name.back() == '.' || name.back() == ' ') return false;  // Windows drops them silently
    if (invalid_utf8_at(name) || has_hidden_character(name)) return false;
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return is_forbidden_byte(static_cast<unsigned char>(c)); }))
        return false;
    return !is_reserved_device_name(name);
}

std::string fallback_file_name(std::string_view version) {
    std::string clean;
    for (text::Utf8Walker walk(version); clean.size() < 200 && walk.next();) {
        const std::int32_t c = walk.value();
        if (c < 0 || is_hidden_character(c) ||
            (walk.bytes().size() == 1 && is_forbidden_byte(static_cast<unsigned char>(c))))
            clean += '_';
        else
            clean.append(walk.bytes());
    }
    return "zerbavo_update_" + clean + ".exe";
}

}  // namespace

void require_https(std::string_view url) {
    if (!text::starts_with_ignoring_ascii_case(url, "https://"))
        throw UpdateError("The update address is not an HTTPS address.");
}

std::vector<std::string> version_parts(std::string_view version) {
    std::vector<std::string> parts;
    bool in_run = false;
    for (text::Utf8Walker walk(version); walk.next();) {
        const std::int32_t c = walk.value();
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
    // All of it is checked before the user is asked anything.
    if (!is_version_text(info.version) || !is_address_text(info.url)) throw UpdateError(INVALID);
    require_https(info.url);
    if (document.contains("sha256")) {
        info.sha256 = value_text(document, "sha256");
        if (!is_hex_digest(info.sha256)) throw UpdateError(INVALID);
        info.sha256 = text::ascii_lower(info.sha256);
    }
    info.available = is_newer_version(info.version);
    return info;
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

}  // namespace zerbavo::app_update
