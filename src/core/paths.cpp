/*
 * Works out where the program finds its resources and keeps its data, and converts between UTF-8
 * text and filesystem paths. One root decides everything: locate derives the folders from it, fix
 * stores them in a variable shared by the whole file, and locations() fills that variable itself
 * when it is asked first. The path accessors and resource_path read through locations(), so fix
 * has to run before them if the root is not the working directory.
 */
#include "core/paths.h"

#include <algorithm>
#include <optional>

#include "core/application.h"
#include "platform/platform.h"

namespace zerbavo::paths {
namespace fs = std::filesystem;

namespace {

std::optional<Locations> fixed;

fs::path absolute_root(const fs::path& root) {
    std::error_code error;
    // canonical needs an existing path. When it fails, weakly_canonical resolves the part that
    // exists and tidies the rest, so a root that is not there yet still gets an absolute path.
    fs::path resolved = fs::canonical(root, error);
    if (error) resolved = fs::weakly_canonical(fs::absolute(root));
    return resolved;
}

// Linux's per-user data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share; nothing without a home.
std::optional<fs::path> user_data_home() {
    if (const auto xdg = platform::environment("XDG_DATA_HOME")) {
        const fs::path folder = from_utf8(*xdg);
        // An empty value gives an empty path, which is not absolute, so it falls through to HOME
        // like a relative one.
        if (folder.is_absolute()) return folder;
    }
    const auto home = platform::environment("HOME");
    if (!home || home->empty()) return std::nullopt;
    return from_utf8(*home) / ".local" / "share";
}

}  // namespace

fs::path from_utf8(std::string_view text) {
    std::string normal(text);
#ifdef _WIN32
    // Both separate folders here; one kind keeps paths shown in messages tidy.
    std::replace(normal.begin(), normal.end(), '/', '\\');
#else
    // Resource paths are written with the Windows separator; here it is an ordinary character.
    std::replace(normal.begin(), normal.end(), '\\', '/');
#endif
    // Going through u8string makes the path read the bytes as UTF-8, whatever the system's narrow
    // encoding is.
    return fs::path(std::u8string(normal.begin(), normal.end()));
}

std::string to_utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string shown(const fs::path& path) { return "\u2066" + to_utf8(path) + "\u2069"; }

Locations locate(const fs::path& root) {
    Locations where;
    where.root_path = absolute_root(root);
    std::error_code error;
    // With the error overload a failed check counts as "not there", so an unreadable root ends up
    // portable instead of throwing.
    if (fs::exists(where.root_path / "unins000.exe", error)) {
        const auto appdata = platform::environment("APPDATA");
        const fs::path parent =
            appdata && !appdata->empty() ? from_utf8(*appdata) : where.root_path;
        where.base_dir = parent / application::name;
    } else if (fs::exists(where.root_path / PACKAGE_MARK, error)) {
        where.packaged = true;
        where.base_dir = user_data_home().value_or(where.root_path) / application::name;
    } else {
        where.base_dir = where.root_path / "applicationData";
    }
    where.data_path = where.base_dir / "data";
    where.settings_path = where.base_dir / "settings.ini";
    where.challenges_path = where.base_dir / "challenges";
    return where;
}

fs::path resource_root(const fs::path& program_dir) {
    // parent_path works on the text alone, so program_dir must come without a trailing separator.
    const fs::path shared = program_dir.parent_path() / "share" / application::name;
    std::error_code error;
    if (fs::exists(shared / PACKAGE_MARK, error)) return absolute_root(shared);
    return program_dir;
}

// A second call overwrites the stored value in place: references handed out earlier then show the
// new paths.
void fix(const fs::path& root) { fixed = locate(root); }

const Locations& locations() {
    // Normally fixed by the entry; otherwise the working directory is the resource root.
    if (!fixed) fixed = locate(fs::current_path());
    return *fixed;
}

const fs::path& root_path() { return locations().root_path; }
const fs::path& data_path() { return locations().data_path; }
const fs::path& settings_path() { return locations().settings_path; }
const fs::path& challenges_path() { return locations().challenges_path; }

fs::path resource_path(std::initializer_list<std::string_view> parts) {
    fs::path result = root_path();
    for (const std::string_view part : parts) {
        // Joining an empty part would add a trailing separator.
        if (part.empty()) continue;
        result /= from_utf8(part);  // an absolute part replaces what came before
    }
    return result;
}

std::string resource_string(std::initializer_list<std::string_view> parts) {
    return to_utf8(resource_path(parts));
}

}  // namespace zerbavo::paths
