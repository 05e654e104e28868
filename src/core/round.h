#pragma once
// One timed typing round, without its window: its phase and clock, the item asked, the attempts
// and their history, judging, the record decision, and the result that is stored and described.
// The page feeds it answers and ticks and plays what they call for.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/challenge.h"
#include "core/clip_catalogue.h"
#include "core/database/database.h"
#include "core/exercise.h"
#include "core/letter_practice.h"

namespace zerbavo::round {

// How answers are judged: the same for every exercise.
using exercise::Comparison;
using exercise::matches;
using exercise::typed_form;
using exercise::Verdict;

enum class Phase { ready, running, finished };

// What one tick of the clock asks of the page.
struct Tick {
    int remaining = 0;      // seconds left, as shown
    bool clock = false;     // within the last ten seconds: the ticking clock should be heard
    bool finished = false;  // the time is up and the round is over
};

enum class RecordStatus {
    kept,     // not above the record, or no first-attempt answer at all
    first,    // the group had no record: this round sets it
    broken,   // an existing record is beaten: a gold point
    unknown,  // the record could not be read, so nothing is claimed
};

struct RecordDecision {
    RecordStatus status = RecordStatus::kept;
    // The group record as it stood before the round; absent when there was none or it could
    // not be read.
    std::optional<database::Acheivment> previous_record;
    // With `unknown`: the Arabic line for the error box.
    std::optional<std::string> error;

    bool is_new_record() const {
        return status == RecordStatus::first || status == RecordStatus::broken;
    }
    bool earns_gold_point() const { return status == RecordStatus::broken; }
};

// Said when the record cannot be read at the end of a round.
inline constexpr std::string_view RECORD_UNKNOWN =
    "تعذرت قراءة الرقم القياسي الآن، لذلك لا يُعرف هل حققت هذه الجولة رقمًا قياسيًا جديدًا.";

// A round beats the record when its first-attempt answers are above 0 and above the record's
// (a null counting as 0); a group without a record is beaten by any answer above 0.
RecordDecision decide_record(int correct, const std::optional<database::Acheivment>& previous);

// Looks the group record up before anything of the round is stored and decides; a failed
// look-up gives `unknown` (the session has been rolled back).
RecordDecision look_up_record(database::Session& session, std::string_view record_name, int level,
                              int language, int correct);

// A finished round, as it is stored and described.
struct RoundResult {
    std::string challenge_title;  // as shown
    std::string record_name;      // the challenge name it is stored under
    std::string item_label;       // plural noun of the items
    int level = 1;
    int language = 0;
    std::string student_name;
    int questions = 0;  // items answered right, whatever the attempts
    int correct = 0;    // items right at the first attempt
    std::vector<int> attempt_history;
    RecordDecision record;
    // A letters round's judged answers, stored with it.
    std::vector<database::LetterAnswer> letter_answers{};
};

// Stores a finished round as one transaction: its gold point when it broke an existing record,
// the round with its personal best, its history row and its letter answers; all of it or
// nothing. On failure gives
// the Arabic sentence for the error box: nothing has been stored, the session stays usable, and
// the same result may be stored again (the user's "إعادة المحاولة").
std::optional<std::string> store_round(database::Session& session, const RoundResult& result);

struct Settings {
    std::string_view kind = "letters";  // the exercise kind (core/exercise.h)
    std::string challenge_title;
    std::string record_name;
    std::string item_label;
    int level = 1;
    int language = 0;
    // As given; the round trims it and takes "غير مسمى" when nothing is left.
    std::string student_name;
    bool student_name_specified = false;
};

class Round {
public:
    // Without a catalogue the round reads the tree's clips when it starts.
    Round(Settings settings, challenge::Generator random,
          std::shared_ptr<const clips::Catalogue> clips = {});
    // The content holds on to the round's generator.
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

    const Settings& settings() const { return settings_; }
    Phase phase() const { return phase_; }
    int total() const { return total_; }
    int time() const { return time_; }
    int remaining() const { return total_ - time_; }
    int questions() const { return counts().right; }
    int correct() const { return counts().first_try; }
    int attempts() const { return counts().attempt; }
    const std::vector<int>& attempt_history() const { return counts().attempt_history; }
    const std::string& student_name() const { return settings_.student_name; }
    bool student_name_specified() const { return settings_.student_name_specified; }

    // Ready to running: the content reads its pool now and draws the first item. False when it
    // holds no item, and the round cannot go on.
    bool start();
    bool has_item() const;
    // The current item as stored (a word keeps its marks), and as it must be typed and shown.
    std::string item() const;
    std::string answer() const;
    // The content, to voice the item and the feedback; null before the start or of the other
    // kind.
    template <class C>
    C* content() {
        return exercise_ ? dynamic_cast<C*>(&exercise_->content()) : nullptr;
    }
    // The current item heard: after what plays with `queued`.
    std::vector<exercise::Cue> ask(bool queued) const;

    // Judges a whole typed text while the round runs (anything else is ignored): what to show
    // and voice, in one.
    exercise::Outcome submit(std::string_view typed);
    Verdict judge(std::string_view typed) { return submit(typed).verdict; }
    // One second of the round; ignored unless it runs.
    Tick tick();

    // Once, at the end: the record decision, looked up before anything is stored.
    const RecordDecision& decide_record(database::Session& session);
    const std::optional<RecordDecision>& record() const { return record_; }
    // The name given in the new-record dialog; "غير مسمى" keeps the round unnamed.
    void name_student(const std::string& name);

    RoundResult result() const;

    // Every judged answer of a letters round, kept for the hard letters view: stored with the
    // round's result, or by the page when the round is left.
    letter_practice::AnswerLog& letter_answers() { return letter_answers_; }

private:
    Settings settings_;
    challenge::Generator random_;
    Phase phase_ = Phase::ready;
    int total_;
    int time_ = 0;
    const exercise::Counts& counts() const;

    std::shared_ptr<const clips::Catalogue> clips_;
    std::optional<RecordDecision> record_;
    letter_practice::AnswerLog letter_answers_;
    // Made at the start; it logs into letter_answers_.
    std::optional<exercise::Exercise> exercise_;
};

}  // namespace zerbavo::round
