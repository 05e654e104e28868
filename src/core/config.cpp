/*
 * Keeps the program's settings in an INI file and converts them between stored text and typed
 * values. Nothing is cached: each read parses the whole file, and config_set reads it, changes one
 * entry and writes everything back. initialize() has to run before settings are used on a fresh
 * system, because config_set refuses a file without the settings section. A known setting that is
 * absent gets its default written on the first config_get. Failures are reported as ConfigError.
 */
#include "core/config.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "core/paths.h"
#include "core/text.h"

namespace zerbavo::config {
namespace fs = std::filesystem;

namespace {

constexpr const char* SECTION = "settings";

// An INI document as the program keeps it: sections and keys in file order.
struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;

    // The match is exact, so callers pass the key already in lower case, the form parse() stores.
    // The pointer lasts only until an entry is added, as that may move the vector's contents.
    std::string* find(const std::string& key) {
        for (auto& [name, value] : entries)
            if (name == key) return &value;
        return nullptr;
    }
};

using Document = std::vector<Section>;

std::string trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string lower(std::string text) {
    // ASCII only: the locale's tolower could rewrite the bytes of a UTF-8 name.
    return text::ascii_lower(text);
}

Section* find_section(Document& document, const std::string& name) {
    // Section names, unlike keys, keep their case: "[Settings]" is not the section "settings".
    for (Section& section : document)
        if (section.name == name) return &section;
    return nullptr;
}

// Keys are case-insensitive as usual in INI files; a repeated section or key merges into the
// first, the later value winning. Lines that are neither are skipped.
Document parse(std::istream& in) {
    Document document;
    Section* current = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = trim(line);
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        if (text.front() == '[' && text.back() == ']') {
            const std::string name = trim(std::string_view(text).substr(1, text.size() - 2));
            current = find_section(document, name);
            // emplace_back may move the sections and leave older pointers dangling, so current is
            // always taken afresh here.
            if (!current) current = &document.emplace_back(Section{name, {}});
            continue;
        }
        // Whichever of the two signs comes first splits the line, so "a=b:c" gives the key "a" and
        // the value "b:c". Entries before the first section header, or with nothing before the
        // sign, are skipped.
        const size_t delimiter = text.find_first_of("=:");
        if (!current || delimiter == std::string::npos || delimiter == 0) continue;
        const std::string key = lower(trim(std::string_view(text).substr(0, delimiter)));
        const std::string value = trim(std::string_view(text).substr(delimiter + 1));
        if (std::string* existing = current->find(key))
            *existing = value;
        else
            current->entries.emplace_back(key, value);
    }
    return document;
}

std::string serialise(const Document& document) {
    std::string out;
    for (const Section& section : document) {
        out += "[" + section.name + "]\n";
        for (const auto& [key, value] : section.entries) out += key + " = " + value + "\n";
        out += "\n";
    }
    return out;
}

Document read_settings() {
    const fs::path& file = paths::settings_path();
    std::error_code error;
    // A file that does not exist gives an empty document, while one that exists but cannot be
    // opened throws. Treating the second as empty would let a later write replace the stored
    // settings.
    if (!fs::exists(file, error)) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ConfigError("تعذر قراءة ملف الإعدادات: " + paths::shown(file));
    return parse(in);
}

// Written beside the file and renamed over it, so a failed write never leaves half a file.
void write_settings(const Document& document) {
    const fs::path& file = paths::settings_path();
    fs::path partial = file;
    partial += ".tmp";
    const std::string text = serialise(document);
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Buffered data may reach the disk only on closing, so the stream is closed before its
        // state is checked. A full disk could otherwise go unnoticed until the good file had been
        // replaced.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            throw ConfigError("تعذر كتابة ملف الإعدادات: " + paths::shown(file));
        }
    }
    std::error_code error;
    fs::rename(partial, file, error);
    if (error) {
        fs::remove(partial, error);
        throw ConfigError("تعذر كتابة ملف الإعدادات: " + paths::shown(file));
    }
}

void make_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    // create_directories reports no error for a folder that is already there; the second test
    // confirms that the path really is a folder.
    if (error || !fs::is_directory(folder, error))
        throw ConfigError("تعذر إنشاء المجلد: " + paths::shown(folder));
}

// The pointer leads into the static table of defaults(), so it stays valid for the callers.
const Value* default_of(const std::string& key) {
    for (const auto& [name, value] : defaults())
        if (name == key) return &value;
    return nullptr;
}

}  // namespace

const std::vector<std::pair<std::string, Value>>& defaults() {
    static const std::vector<std::pair<std::string, Value>> table = {
        {"language", Value(std::string("ar"))},
        {"feedback", Value(0LL)},
    };
    return table;
}

void initialize() {
    make_folder(paths::data_path());
    make_folder(paths::challenges_path());
    std::error_code error;
    // An existing file is left as it is, so stored choices survive each start. Settings missing
    // from it are filled in later by config_get.
    if (fs::exists(paths::settings_path(), error)) return;
    Section section{SECTION, {}};
    for (const auto& [key, value] : defaults()) section.entries.emplace_back(key, text_form(value));
    write_settings({section});
}

// Only the exact spellings written by text_form become bool. Everything else stays text: "true"
// remains a string, and so does "0".
Value string_to_bool(const std::string& text) {
    if (text == "True") return true;
    if (text == "False") return false;
    return text;
}

std::string text_form(const Value& value) {
    if (const bool* flag = std::get_if<bool>(&value)) return *flag ? "True" : "False";
    if (const long long* number = std::get_if<long long>(&value)) return std::to_string(*number);
    return std::get<std::string>(value);
}

// Reading can write: a known setting missing from the file is stored with its default before it is
// returned. A name with neither a stored value nor a default throws.
Value config_get(const std::string& name) {
    const std::string key = lower(name);
    Document document = read_settings();
    if (Section* section = find_section(document, SECTION))
        if (const std::string* stored = section->find(key)) return string_to_bool(*stored);
    const Value* fallback = default_of(key);
    if (!fallback) throw ConfigError("لا يوجد إعداد بهذا الاسم: " + key);
    config_set(key, *fallback);
    return *fallback;
}

// Gives the raw stored text, so "True" is not turned into a bool, and unlike config_get it never
// writes or falls back to a default.
std::optional<std::string> config_stored(const std::string& name) {
    Document document = read_settings();
    if (Section* section = find_section(document, SECTION))
        if (const std::string* stored = section->find(lower(name))) return *stored;
    return std::nullopt;
}

void config_set(const std::string& name, const Value& value) {
    const std::string key = lower(name);
    Document document = read_settings();
    Section* section = find_section(document, SECTION);
    if (!section)
        throw ConfigError("ملف الإعدادات لا يحوي قسم الإعدادات: " +
                          paths::shown(paths::settings_path()));
    // An existing entry is changed in place and keeps its position in the file; a new one goes to
    // the end of the section.
    if (std::string* stored = section->find(key))
        *stored = text_form(value);
    else
        section->entries.emplace_back(key, text_form(value));
    write_settings(document);
}

}  // namespace zerbavo::config
