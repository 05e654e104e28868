#include "core/round.h"

#include <cstdint>

#include <unicode/utf8.h>

namespace zerbavo::round {

namespace {

constexpr bool is_untyped_vowel(UChar32 c) { return c >= 0x064E && c <= 0x0650; }

}  // namespace

std::string typed_form(std::string_view expected, Comparison how) {
    if (how == Comparison::exact) return std::string(expected);
    std::string form;
    form.reserve(expected.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(expected.data());
    const auto length = static_cast<std::int32_t>(expected.size());
    std::int32_t offset = 0;
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        if (!is_untyped_vowel(c)) form.append(expected.substr(start, offset - start));
    }
    return form;
}

bool matches(std::string_view expected, std::string_view typed, Comparison how) {
    if (how == Comparison::exact) return typed == expected;
    return typed == typed_form(expected, how);
}

}  // namespace zerbavo::round
