/*
 * Finds the best rounds of a group and stores new rounds so that a student's better round takes
 * over the achievement flag from the older ones. Lookups resolve the challenge name to its alias
 * set, so rows stored under different names of one challenge compete together. Saving reads the
 * student's flagged rows first, decides from them whether the new round is an achievement, adds
 * the new rows and only then clears the old flags. Both saving functions wrap their writes in
 * run_unit_of_work, while retiring on its own leaves the commit to the caller.
 */
#include "core/database/records.h"

#include "core/vocabulary.h"

#include <string>

namespace zerbavo::database {

namespace {

const std::string SAVE_FAILED = "تعذر حفظ نتيجة الجولة الآن.";
const std::string AWARD_FAILED = "تعذر حفظ النقطة الذهبية الآن.";

// The first row is taken whatever its count, so the result is absent only for an empty list. Which
// row wins a tie depends on the order of the list: for counts 7, 9, 9 it is the second.
std::optional<Acheivment> highest_correct(std::vector<Acheivment> rows) {
    std::optional<Acheivment> best;
    for (auto& row : rows) {
        // Strictly greater: on a tie the earlier row stays.
        if (!best || row.correct.value_or(0) > best->correct.value_or(0)) best = std::move(row);
    }
    return best;
}

// Only the flag changes; the rows stay stored as ordinary rounds.
void retire(Session& session, std::vector<Acheivment> rows) {
    for (auto& row : rows) {
        row.is_achievement = false;
        session.update(row);
    }
}

std::vector<Acheivment> student_achievements(Session& session, std::string_view challenge_name,
                                             int level, int language,
                                             std::string_view student_name) {
    return session.select(AcheivmentQuery{.names = challenge_name_aliases(challenge_name),
                                          .level = level,
                                          .language = language,
                                          .student_name = std::string(student_name),
                                          .is_achievement = true});
}

// Swaps every occurrence of the stored word for the canonical one and leaves the rest of the name
// alone. The search resumes behind the inserted word, so replaced text is not scanned again.
std::string history_challenge_name(std::string_view stored_name) {
    static const std::string stored_word = "الأحرف";
    static const std::string canonical_word = "الحروف";
    std::string name(stored_name);
    for (auto at = name.find(stored_word); at != std::string::npos;
         at = name.find(stored_word, at + canonical_word.size()))
        name.replace(at, stored_word.size(), canonical_word);
    return name;
}

}  // namespace

std::optional<Acheivment> get_best_record_entry(Session& session, std::string_view challenge_name,
                                                int level, int language) {
    return session.select_highest_correct(
        AcheivmentQuery{.names = challenge_name_aliases(challenge_name),
                        .level = level,
                        .language = language,
                        .is_achievement = true});
}

std::int64_t get_best_record_for_level(Session& session, std::string_view challenge_name, int level,
                                       int language) {
    const auto record = get_best_record_entry(session, challenge_name, level, language);
    // A record whose count is null gives 0, which keeps -1 free to mean that there is no record at
    // all.
    return record ? record->correct.value_or(0) : -1;
}

std::optional<Acheivment> get_student_best_record_entry(Session& session,
                                                        std::string_view challenge_name, int level,
                                                        int language,
                                                        std::string_view student_name) {
    if (student_name.empty()) return std::nullopt;
    return highest_correct(
        student_achievements(session, challenge_name, level, language, student_name));
}

void retire_previous_student_achievements(Session& session, const Acheivment& record) {
    // A null never equals anything, so such a row shares its group with no other.
    if (!record.student_name || !record.level || !record.language) return;
    // The row's own id is excluded, so the record must already be stored with its final id, or it
    // could lose its own flag.
    retire(session, session.select(AcheivmentQuery{.names = challenge_name_aliases(record.name),
                                                   .level = record.level,
                                                   .language = record.language,
                                                   .student_name = record.student_name,
                                                   .is_achievement = true,
                                                   .id_other_than = record.id}));
}

void save_challenge_result(Session& session, std::string_view challenge_name, int level,
                           int language, std::string_view student_name, int questions, int score,
                           double avrage, int correct,
                           const std::optional<Acheivment>& previous_record, bool record_was_broken,
                           int gold_points, std::span<const LetterAnswer> letter_answers) {
    run_unit_of_work(session, SAVE_FAILED, [&] {
        if (gold_points > 0) session.add(GoldPoint{.points = gold_points});
        // The student's achievement rows are both the previous best and, should this round beat
        // it, exactly the rows to retire: one scan serves both.
        auto achievements =
            student_achievements(session, challenge_name, level, language, student_name);
        // An empty name has no personal best, yet its round still retires other empty-named rows.
        const auto personal_best =
            student_name.empty() ? std::nullopt : highest_correct(achievements);
        // The round must beat the personal best, not equal it: with a best of 12, a round of 12
        // stays ordinary and 13 becomes the achievement. A round with nothing correct never
        // qualifies, even as the student's first.
        const bool is_achievement =
            correct > 0 && (!personal_best || correct > personal_best->correct.value_or(0));

        // The round is stored whether or not it is an achievement, under the challenge name as
        // passed in; the alias set matters only when reading.
        session.add(Acheivment{.name = std::string(challenge_name),
                               .student_name = std::string(student_name),
                               .questions = questions,
                               .scores = score,
                               .avrage = avrage,
                               .correct = correct,
                               .level = level,
                               .language = language,
                               .is_achievement = is_achievement});
        // A history row needs a named new holder. For a group's first record the previous holder
        // and count are stored as null.
        if (record_was_broken && !student_name.empty()) {
            session.add(RecordHistory{
                .challenge_name = history_challenge_name(challenge_name),
                .level = level,
                .language = language,
                .previous_holder = previous_record ? previous_record->student_name : std::nullopt,
                .previous_record = previous_record ? previous_record->correct : std::nullopt,
                .new_holder = std::string(student_name),
                .new_record = correct,
            });
        }
        session.flush();
        // The list was read before the new round was added, so it cannot contain that round.
        // Selecting again here without excluding the new id would clear the flag just set.
        if (is_achievement) retire(session, std::move(achievements));
        // The answers belong to the same unit of work, so a failure here also undoes the round,
        // its history row and the gold point.
        session.add_answer_round(letter_answers);
    });
}

GoldPoint award_gold_point(Session& session, int points) {
    // Declared outside the lambda so that the row handed back by add outlives the unit of work and
    // can be returned.
    GoldPoint award;
    run_unit_of_work(session, AWARD_FAILED,
                     [&] { award = session.add(GoldPoint{.points = points}); });
    return award;
}

}  // namespace zerbavo::database
