#pragma once
// The clips of the keyboard explorer: one per key code, and one per character typed.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zerbavo::tutorials {

// Every `.wav` below `folder` (a resource path), as resource paths in the search's own order:
// a folder's clips in listing order, then each subfolder's whole subtree in listing order.
// Names starting with a dot are not found. A missing folder gives none.
std::vector<std::string> find_clips(std::string_view folder);

// The first clip whose file name is the text followed by ".wav", compared exactly.
std::optional<std::string> clip_for_text(const std::vector<std::string>& clips,
                                         std::string_view text);

// The clip that names the key with this toolkit key code, when the tree has one.
std::optional<std::string> key_clip(int key_code);

}  // namespace zerbavo::tutorials
