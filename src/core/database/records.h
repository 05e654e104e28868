#pragma once
// Personal bests, level records, the history of broken records and gold points.
//
// Rounds compare within a group: one challenge (any name of its alias set), one level, one
// language. An achievement row is its student's best round in the group; the group's record is
// the achievement row with the highest `correct` (a null counts as 0), the earliest on a tie.
// Students are told apart by the exact stored name.
//
// The writers run as one unit of work each: on failure the session has been rolled back and a
// StoreError with an Arabic what() reaches the caller, who shows it under the title "خطأ".

#include "core/database/database.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zerbavo::database {

// The points of the gold point a broken record earns.
inline constexpr int GOLD_POINT_AWARD = 3;

std::optional<Acheivment> get_best_record_entry(Session& session, std::string_view challenge_name,
                                                int level, int language = 0);
// The record's `correct`, or -1 when the group has none.
std::int64_t get_best_record_for_level(Session& session, std::string_view challenge_name, int level,
                                       int language = 0);
// Absent at once for an empty name.
std::optional<Acheivment> get_student_best_record_entry(Session& session,
                                                        std::string_view challenge_name, int level,
                                                        int language,
                                                        std::string_view student_name);

// Every other achievement row of the stored row's student and group stops being one. Does not
// commit.
void retire_previous_student_achievements(Session& session, const Acheivment& record);

// Stores one finished round with its retirements, its history row when it broke the record,
// a gold point of `gold_points` when that is above 0 and its judged letter answers (under a
// new round number): all of it in one transaction, so that a failure or a kill at any moment
// leaves either the whole round or nothing of it.
// `previous_record` is the group record as it stood before the round. On failure nothing is
// stored and the same call may be made again.
void save_challenge_result(Session& session, std::string_view challenge_name, int level,
                           int language, std::string_view student_name, int questions, int score,
                           double avrage, int correct,
                           const std::optional<Acheivment>& previous_record,
                           bool record_was_broken = false, int gold_points = 0,
                           std::span<const LetterAnswer> letter_answers = {});

// Stores one gold-point award on its own. The end of a round stores its award with the round
// (save_challenge_result).
GoldPoint award_gold_point(Session& session, int points = GOLD_POINT_AWARD);

}  // namespace zerbavo::database
