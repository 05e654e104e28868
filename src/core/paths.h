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
};

// The locations of a copy whose resource root is `root`: installed (unins000.exe in the root,
// data under APPDATA or, without it, under the root) or portable (root/applicationData).
Locations locate(const std::filesystem::path& root);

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
