#pragma once
// What each recorded clip says, as text for a screen reader's braille display: the table of
// clip texts shipped in the resource tree, the same table the clips are made from.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zerbavo::clip_texts {

// Where the table lies in the resource tree.
inline constexpr const char* TABLE = "texts/clips.txt";

// The table's spoken entries ("path | kind | text", a line that starts with white space going
// on with the entry above, "#" comments), by clip path with "/" separators, as text to read:
// the vowel marks and spellings meant for the voice taken out, "{…}" fragments kept without
// their braces. Sound effects have no text. A missing file reads as an empty table.
std::map<std::string, std::string> read_table(const std::filesystem::path& file);

// The resource tree's table, read when first asked.
class Table {
public:
    // The text a clip says; empty when it has none.
    std::string text_of(std::string_view clip);
    // Forgets the table read, so that the next call reads the tree again (tests).
    void reload() { table_.reset(); }

private:
    std::optional<std::map<std::string, std::string>> table_;
};

}  // namespace zerbavo::clip_texts
