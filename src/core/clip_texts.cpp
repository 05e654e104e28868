/*
 * Turns the shipped table of clip texts into a map from clip path to readable text and looks clips
 * up in it. read_table parses the file line by line, and Table keeps the result after the first
 * lookup. Paths get forward slashes both when stored and when looked up, so either separator finds
 * an entry.
 */
#include "core/clip_texts.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "core/paths.h"

namespace zerbavo::clip_texts {

namespace {

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Arabic vowel marks (U+064B to U+0652) and the dagger alif (U+0670) go; the alif wasla
// (U+0671), written for the voice, reads as a plain alif.
std::string readable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // In UTF-8 the marks handled here are two bytes, 0xD9 and one more: U+064B is D9 8B and
        // U+0671 is D9 B1. The extra ++i skips that second byte, which would otherwise be left
        // behind as broken text.
        if (c == 0xD9 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if ((next >= 0x8B && next <= 0x92) || next == 0xB0) {
                ++i;
                continue;
            }
            if (next == 0xB1) {
                out += "\xD8\xA7";
                ++i;
                continue;
            }
        }
        if (c == '{' || c == '}') continue;
        out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

std::map<std::string, std::string> read_table(const std::filesystem::path& file) {
    std::map<std::string, std::string> table;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::string* current = nullptr;
    while (std::getline(in, line)) {
        const std::string content = trim(line);
        if (content.empty() || content[0] == '#') continue;
        // The raw line is tested, since trim has already removed the indentation from content.
        if (line[0] == ' ' || line[0] == '\t') {
            if (current) *current += " " + readable(content);
            continue;
        }
        // Cleared before the checks below, so the continuation lines of a skipped entry are
        // dropped with it instead of joining the previous text.
        current = nullptr;
        const auto first = line.find('|');
        // Only the first two bars split the line, so the text itself may contain more of them.
        const auto second = first == std::string::npos ? first : line.find('|', first + 1);
        if (second == std::string::npos) continue;
        const std::string kind = trim(std::string_view(line).substr(first + 1, second - first - 1));
        if (kind != "ar" && kind != "en") continue;
        std::string path = trim(std::string_view(line).substr(0, first));
        std::replace(path.begin(), path.end(), '\\', '/');
        current = &(table[path] = readable(trim(std::string_view(line).substr(second + 1))));
    }
    return table;
}

std::string Table::text_of(std::string_view clip) {
    // An empty table counts as read too, so a missing file is not looked for again until reload().
    if (!table_) table_ = read_table(paths::resource_path(TABLE));
    std::string path(clip);
    std::replace(path.begin(), path.end(), '\\', '/');
    const auto found = table_->find(path);
    return found == table_->end() ? std::string() : found->second;
}

}  // namespace zerbavo::clip_texts
