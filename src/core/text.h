#pragma once
// Small text helpers shared across the core: walking UTF-8 one code point at a time, ASCII-only
// case folding (protocol words, file names: never the locale's), and clip file names.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zerbavo::text {

// Steps through UTF-8 text one code point at a time; an ill-formed sequence is one step whose
// value is negative, so callers decide what broken bytes mean.
class Utf8Walker {
public:
    explicit Utf8Walker(std::string_view text) : text_(text) {}
    // Moves to the next code point; false at the end.
    bool next();
    // The code point stepped on, negative when its bytes are not valid UTF-8.
    std::int32_t value() const { return value_; }
    // Its bytes in the text, and where they start.
    std::string_view bytes() const { return text_.substr(start_, end_ - start_); }
    std::size_t offset() const { return start_; }

private:
    std::string_view text_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::int32_t value_ = 0;
};

// Whether the text is valid UTF-8 throughout.
bool is_valid_utf8(std::string_view text);

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
// Equal, or beginning with `prefix`, when ASCII letters are taken without their case.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

// Every clip is a WAV file named after what it voices: the letter ب is the file "ب.wav".
inline constexpr std::string_view CLIP_EXTENSION = ".wav";
// The name without its ".wav" (exactly that, lower case); other names as they are.
std::string_view clip_stem(std::string_view file_name);
std::string clip_file_name(std::string_view stem);
bool is_clip_file_name(std::string_view file_name);

}  // namespace zerbavo::text
