#pragma once
// Where everything lies: the resource root (read only) and the data directory (written).

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zerbavo::paths {

struct Locations {
    std::filesystem::path root_path;        // the resource root, absolute, links resolved
    std::filesystem::path base_dir;         // the data directory
    std::filesystem::path data_path;        // <base_dir>/data
    std::filesystem::path settings_path;    // <base_dir>/settings.ini
    std::filesystem::path challenges_path;  // <base_dir>/challenges
    // Installed by the Linux package, which alone brings its updates.
    bool packaged = false;
};

// The file whose presence in the resource root marks a copy installed by the Linux package.
inline constexpr const char* PACKAGE_MARK = "installed-by-package";

// The locations of a copy whose resource root is `root`: installed on Windows (unins000.exe in
// the root, data under APPDATA or, without it, under the root), installed by the Linux package
// (the mark in the root, data under $XDG_DATA_HOME or ~/.local/share) or portable
// (root/applicationData).
Locations locate(const std::filesystem::path& root);

// The resource root of the program in `program_dir`: that folder itself, or, for a program the
// package put in <prefix>/bin, <prefix>/share/zerbavo.
std::filesystem::path resource_root(const std::filesystem::path& program_dir);

// Fixes the locations for the run. The entry calls it once, right after making `root` the
// working directory; tests call it again for a fresh temporary root.
void fix(const std::filesystem::path& root);
const Locations& locations();

const std::filesystem::path& root_path();
const std::filesystem::path& data_path();
const std::filesystem::path& settings_path();
const std::filesystem::path& challenges_path();

// The resource root joined with the parts in order; `\` and `/` both separate folders and an
// absolute part replaces everything before it.
std::filesystem::path resource_path(std::initializer_list<std::string_view> parts);
inline std::filesystem::path resource_path(std::string_view part) { return resource_path({part}); }
std::string resource_string(std::initializer_list<std::string_view> parts);
inline std::string resource_string(std::string_view part) { return resource_string({part}); }

// UTF-8 text to a path and back; on the way in each system gets its own separator.
std::filesystem::path from_utf8(std::string_view text);
std::string to_utf8(const std::filesystem::path& path);
// A path for an Arabic message: isolated left to right, so its separators stay in place.
std::string shown(const std::filesystem::path& path);

}  // namespace zerbavo::paths
