#pragma once
// One timed typing round, without its window: judging what was typed.

#include <string>
#include <string_view>

namespace zerbavo::round {

// How a typed answer is held against the item asked.
enum class Comparison {
    // Code point by code point: letters, and anything typed as it is shown.
    exact,
    // The short vowels fatha, damma and kasra (U+064E, U+064F, U+0650) of the item are never
    // typed; every other mark (shadda, tanween, sukun) is. Marks the learner types count.
    ignoring_marks,
};

// The item as it must be typed, and shown: with `ignoring_marks` the three short vowels are
// taken out, nothing else changes. Bytes that are not valid UTF-8 are kept as they are.
std::string typed_form(std::string_view expected, Comparison how);

// Whether `typed` answers `expected`: equal to its typed form, nothing trimmed.
bool matches(std::string_view expected, std::string_view typed, Comparison how);

}  // namespace zerbavo::round
