#pragma once
// The settings store over settings.ini: every read and write goes to the file.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zerbavo::config {

// A stored value: a boolean ("True"/"False" in the file), an integer (defaults only) or text.
using Value = std::variant<bool, long long, std::string>;

struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The keys the program knows, with their defaults, in file order.
const std::vector<std::pair<std::string, Value>>& defaults();

// Creates the data folders and, when missing, settings.ini with the defaults. Throws ConfigError
// (with an Arabic message naming the path) when a folder or the file cannot be made.
void initialize();

Value string_to_bool(const std::string& text);
std::string text_form(const Value& value);

// Throws ConfigError for an unknown key, or when the file lacks the section `settings`.
Value config_get(const std::string& key);
// The stored text of a key, or nothing when the file or the key is missing. Unlike config_get
// it never writes: for settings that live in the file only once the user has chosen them.
std::optional<std::string> config_stored(const std::string& key);
void config_set(const std::string& key, const Value& value);

}  // namespace zerbavo::config
