#pragma once
// The text shown at the end of a round: its figures, the record situation and a short analysis
// with one piece of advice. Storing the round is round::store_round's.
//
// Number rules: divisions in double precision; rounding is exact half-to-even on the binary
// value (1.625 -> 1.62, 2.675 -> 2.67); percentages truncate the double result (29 of 50 -> 57).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/round.h"

namespace zerbavo::round_summary {

// A figure as the summary writes it. Counts are integers; an average is floating, except that
// of no attempts at all, which is the integer 0 (and is stored as such).
using Number = std::variant<long long, double>;

// The double nearest to the decimal of `places` fraction digits nearest to `value`, ties to the
// even digit. Not finite values come back unchanged.
double round_to(double value, int places);

// The truncated percentage of `correct` in `questions`, 0 without questions: the accuracy shown
// and stored.
int accuracy(int correct, int questions);

// The mean rounded to two places, or the integer 0 for an empty history.
Number average_attempts(std::span<const int> attempt_history);

// Integers in decimal; a whole double without a decimal point (4.0 -> "4"); any other double in
// the shortest plain decimal that reads back as the same double (1.5, 1.33).
std::string format_number(const Number& number);
double as_double(const Number& number);

// The analysis lines, joined by "\n", without a line break at the end.
std::string build_performance_feedback(std::string_view item_label, int level, int questions,
                                       int correct, std::span<const int> attempt_history);

// The whole summary of a finished round, ending in one line break.
std::string describe(const round::RoundResult& result);
// Its lines with the round's score (items answered, right at the first attempt), as the summary
// words them, joined by a blank: what the reader needs first.
std::string score_line(const round::RoundResult& result);

}  // namespace zerbavo::round_summary
