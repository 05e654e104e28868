/*
 * Runs one timed round from its settings to the stored result. After start has built the exercise,
 * submit and tick drive it until the time is up; decide_record then looks up the group record,
 * result gathers everything, and store_round writes it. The decision must be made before storing,
 * because afterwards the look-up could find this very round as the record to beat.
 */
#include "core/round.h"

#include <cstdint>
#include <utility>

#include "core/database/leaderboard.h"
#include "core/database/records.h"
#include "core/round_summary.h"
#include "core/vocabulary.h"
#include "core/voicing.h"

namespace zerbavo::round {

namespace {

// The clock is heard from the tick that shows this many seconds left.
constexpr int CLOCK_SECONDS = 10;

}  // namespace

RecordDecision decide_record(int correct, const std::optional<database::Acheivment>& previous) {
    RecordDecision decision;
    decision.previous_record = previous;
    // Tested first, so a round without a first-attempt answer does not set a record even where
    // none exists. Equalling is not beating: against a record of 12, 12 is kept and 13 is broken.
    if (correct <= 0) return decision;
    if (!previous)
        decision.status = RecordStatus::first;
    else if (correct > previous->correct.value_or(0))
        decision.status = RecordStatus::broken;
    return decision;
}

RecordDecision look_up_record(database::Session& session, std::string_view record_name, int level,
                              int language, int correct) {
    try {
        return decide_record(
            correct, database::get_best_record_entry(session, record_name, level, language));
    } catch (const database::StoreError&) {
        // Nothing of the round is stored yet, so nothing is lost by starting clean.
        session.rollback();
        // The round can still be stored with this decision: `unknown` is neither a new record nor
        // worth a gold point.
        RecordDecision unknown;
        unknown.status = RecordStatus::unknown;
        unknown.error = std::string(RECORD_UNKNOWN);
        return unknown;
    }
}

std::optional<std::string> store_round(database::Session& session, const RoundResult& result) {
    const round_summary::Number avrage = round_summary::average_attempts(result.attempt_history);
    try {
        database::save_challenge_result(
            session, result.record_name, result.level, result.language, result.student_name,
            result.questions, round_summary::accuracy(result.correct, result.questions),
            round_summary::as_double(avrage), result.correct, result.record.previous_record,
            result.record.is_new_record(),
            result.record.earns_gold_point() ? database::GOLD_POINT_AWARD : 0,
            result.letter_answers);
    } catch (const database::StoreError& error) {
        // Only store errors become a sentence for the user; any other exception passes through.
        return error.what();
    }
    return std::nullopt;
}

// settings_ is declared first and so is filled first. The later members must read settings_, since
// the parameter has been moved from by then.
Round::Round(Settings settings, challenge::Generator random,
             std::shared_ptr<const clips::Catalogue> clips)
    : settings_(std::move(settings)),
      random_(std::move(random)),
      total_(database::level_duration(settings_.level)),
      clips_(std::move(clips)),
      letter_answers_(letter_practice::ROUND_SOURCE, settings_.language) {
    settings_.student_name = database::trimmed_name(settings_.student_name);
    if (settings_.student_name.empty()) settings_.student_name = database::UNNAMED_STUDENT;
}

const exercise::Counts& Round::counts() const {
    // Before the start this shared empty object is returned, so attempt_history() has something
    // lasting to refer to.
    static const exercise::Counts none;
    return exercise_ ? exercise_->counts() : none;
}

bool Round::start() {
    // A second call neither draws a new item nor restarts the clock.
    if (phase_ != Phase::ready) return has_item();
    phase_ = Phase::running;
    if (!clips_) clips_ = clips::load();
    // The exercise keeps working with the generator and answer log of this object. exercise_ is
    // declared after both, so it is destroyed before them.
    exercise_.emplace(exercise::kind(settings_.kind),
                      exercise::Setup{.language = settings_.language,
                                      .random = &random_,
                                      .clips = clips_,
                                      .log = &letter_answers_});
    return has_item();
}

bool Round::has_item() const { return exercise_ && exercise_->has_item(); }

std::string Round::item() const { return exercise_ ? exercise_->item() : std::string(); }

std::string Round::answer() const { return exercise_ ? exercise_->prompt() : std::string(); }

std::vector<exercise::Cue> Round::ask(bool queued) const {
    return exercise_ ? exercise_->ask(queued) : std::vector<exercise::Cue>{};
}

exercise::Outcome Round::submit(std::string_view typed) {
    if (phase_ != Phase::running || !exercise_) return {};
    return exercise_->submit(typed);
}

Tick Round::tick() {
    if (phase_ != Phase::running) return {.remaining = remaining()};
    // The second is counted before the remaining time is read. In a round of 60 seconds the 50th
    // tick shows 10 and starts the clock sound, and the 60th shows 0 and finishes. Later ticks
    // return early, so the finish is reported once.
    ++time_;
    Tick tick{.remaining = remaining(), .clock = remaining() <= CLOCK_SECONDS};
    if (time_ >= total_) {
        phase_ = Phase::finished;
        tick.finished = true;
    }
    return tick;
}

const RecordDecision& Round::decide_record(database::Session& session) {
    // The first decision is kept, an `unknown` one included, so asking again after the round is
    // stored cannot change it.
    if (!record_)
        record_ = look_up_record(session, settings_.record_name, settings_.level,
                                 settings_.language, correct());
    return *record_;
}

void Round::name_student(const std::string& name) {
    // Must happen before result(), which copies the name. The record look-up does not use it.
    settings_.student_name = name;
    settings_.student_name_specified = name != database::UNNAMED_STUDENT;
}

// Without an earlier decide_record the result carries a default decision, `kept`, and claims no
// record.
RoundResult Round::result() const {
    return RoundResult{
        .challenge_title = settings_.challenge_title,
        .record_name = settings_.record_name,
        .item_label = settings_.item_label,
        .level = settings_.level,
        .language = settings_.language,
        .student_name = settings_.student_name,
        .questions = questions(),
        .correct = correct(),
        .attempt_history = attempt_history(),
        .record = record_.value_or(RecordDecision{}),
        .letter_answers = letter_answers_.answers(),
    };
}

}  // namespace zerbavo::round
