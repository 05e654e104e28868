#pragma once
// The text shown at the end of a round: its figures, the record situation and a short analysis
// with one piece of advice. Building it also stores the round.
//
// Number rules: divisions in double precision; rounding is exact half-to-even on the binary
// value (1.625 -> 1.62, 2.675 -> 2.67); percentages truncate the double result (29 of 50 -> 57).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/database/database.h"

namespace zerbavo::round_summary {

// A figure as the summary writes it. Counts are integers; an average is floating, except that
// of no attempts at all, which is the integer 0 (and is stored as such).
using Number = std::variant<long long, double>;

// The double nearest to the decimal of `places` fraction digits nearest to `value`, ties to the
// even digit. Not finite values come back unchanged.
double round_to(double value, int places);

// The mean rounded to two places, or the integer 0 for an empty history.
Number average_attempts(std::span<const int> attempt_history);

// Integers in decimal; a whole double without a decimal point (4.0 -> "4"); any other double in
// the shortest plain decimal that reads back as the same double (1.5, 1.33).
std::string format_number(const Number& number);

// The analysis lines, joined by "\n", without a line break at the end.
std::string build_performance_feedback(std::string_view item_label, int level, int questions,
                                       int correct, std::span<const int> attempt_history);

struct RoundSummary {
    // The whole summary, ending in one line break; complete even when storing failed.
    std::string text;
    // Set when the round could not be stored: an Arabic sentence for an error box titled "خطأ".
    // The session has been rolled back and stays usable.
    std::optional<std::string> error;
};

// Builds the summary and then stores the round in `session` with the accuracy and average shown
// in it. `previous_record` is the group record as it stood before the round.
RoundSummary build_round_summary(database::Session& session, std::string_view challenge_title,
                                 std::string_view record_name, std::string_view item_label,
                                 int level, int language, int questions, int correct,
                                 std::span<const int> attempt_history,
                                 std::string_view student_name,
                                 const std::optional<database::Acheivment>& previous_record);

}  // namespace zerbavo::round_summary
