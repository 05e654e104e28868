/*
 * Steps through UTF-8 with ICU's U8_NEXT, and compares or converts ASCII letters byte by byte. The
 * string versions of the case functions apply the header's single-character ones, which leave the
 * bytes of non-ASCII letters untouched.
 */
#include "core/text.h"

#include <unicode/utf8.h>

namespace zerbavo::text {

bool Utf8Walker::next() {
    if (end_ >= text_.size()) return false;
    start_ = end_;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text_.data());
    const auto length = static_cast<std::int32_t>(text_.size());
    // ICU's macro works with signed 32-bit offsets, so a text has to be shorter than 2 GiB.
    auto offset = static_cast<std::int32_t>(start_);
    UChar32 c;
    // Moves offset past at least one byte even when the sequence is ill-formed, so a loop over
    // next() ends on broken text too.
    U8_NEXT(bytes, offset, length, c);
    end_ = static_cast<std::size_t>(offset);
    value_ = c;
    return true;
}

bool is_valid_utf8(std::string_view text) {
    for (Utf8Walker walk(text); walk.next();)
        if (walk.value() < 0) return false;
    return true;
}

std::string ascii_lower(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = ascii_lower(c);
    return folded;
}

std::string ascii_upper(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = ascii_upper(c);
    return folded;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // ASCII folding never changes the byte count, so different sizes already mean different texts.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

std::string_view clip_stem(std::string_view file_name) {
    if (!file_name.ends_with(CLIP_EXTENSION)) return file_name;
    return file_name.substr(0, file_name.size() - CLIP_EXTENSION.size());
}

std::string clip_file_name(std::string_view stem) {
    std::string name(stem);
    name += CLIP_EXTENSION;
    return name;
}

bool is_clip_file_name(std::string_view file_name) { return file_name.ends_with(CLIP_EXTENSION); }

}  // namespace zerbavo::text
