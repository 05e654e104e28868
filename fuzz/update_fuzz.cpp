// libFuzzer target for what the update service reads from outside: the document, version
// texts, and addresses turned into file names.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/app_update.h"
#include "core/paths.h"

namespace {

using namespace zerbavo;

void require(bool ok) {
    if (!ok) __builtin_trap();
}

void check_name(const std::string& name) {
    require(!name.empty() && name != "." && name != ".." && name.size() <= 255);
    for (unsigned char c : name) {
        require(c >= 0x20 && c != 0x7F);
        require(std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) ==
                std::string_view::npos);
    }
    require(name.back() != '.' && name.back() != ' ');
    // No mark that turns the name around on screen.
    for (const char* mark : {"\u061C", "\u200E", "\u200F", "\u202A", "\u202B", "\u202C", "\u202D",
                             "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"})
        require(name.find(mark) == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool fixed = [] {
        paths::fix(std::filesystem::temp_directory_path() / "zerbavo-fuzz");
        return true;
    }();
    (void)fixed;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    try {
        const app_update::UpdateInfo info = app_update::parse_update_info(input);
        require(!info.version.empty() && !info.url.empty());
        require(info.sha256.empty() || info.sha256.size() == 64);
    } catch (const app_update::UpdateError&) {
    }

    const auto parts = app_update::version_parts(input);
    require(!parts.empty());
    for (const std::string& part : parts) {
        require(!part.empty() && (part == "0" || part[0] != '0'));
        for (char c : part) require(c >= '0' && c <= '9');
    }
    require(!app_update::is_newer_version(input, input));

    // The first line is the address, the rest the version.
    const std::size_t cut = input.find('\n');
    const std::string_view url = input.substr(0, cut);
    const std::string_view version = cut == std::string_view::npos ? "" : input.substr(cut + 1);
    const std::string name = app_update::update_file_name(url, version);
    check_name(name);
    // One name inside the download's folder, never a way out of it.
    const std::filesystem::path path = paths::from_utf8(name);
    require(!path.has_root_path() && !path.has_parent_path() && path.filename() == path);
    return 0;
}
