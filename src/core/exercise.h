#pragma once
// One way to judge what a learner typed, for every exercise (the letters and words rounds, the
// hard-letters drill, the guide's assessments): the page hands over the typed text and gets one
// outcome back, to show and to voice. The pool rule, the other-language rule, the comparison and
// the answer log are held here; what an item is and how it sounds is the content's.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clip_catalogue.h"
#include "core/database/database.h"
#include "core/letter_practice.h"

namespace zerbavo::tutorials {
class Assessment;
}

namespace zerbavo::exercise {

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

enum class Verdict {
    ignored,         // not an answer (a text without a clip, an empty field): no attempt
    other_language,  // a letter of the other language: no attempt
    right,           // the next item has been drawn
    wrong,           // one more attempt on the same item
};

// One thing to be heard: a clip (a resource path), said as `text` instead when the clip cannot
// be heard; or, without a clip, `text` spoken by the screen reader.
struct Cue {
    std::string clip{};
    std::string text{};
    bool queued = false;  // behind the clip now playing, else at once
    bool asks = false;    // the item asked, which the typing field's description also carries

    bool operator==(const Cue&) const = default;
};

struct Counts {
    int answers = 0;                   // judged answers
    int right = 0;                     // right answers, whatever the attempts (items done)
    int first_try = 0;                 // items right at the first attempt
    int attempt = 1;                   // the try at the current item that comes next
    std::vector<int> attempt_history;  // the tries each item done took
};

struct Outcome {
    Verdict verdict = Verdict::ignored;
    std::vector<Cue> cues;  // in the order they are heard
    std::string prompt;     // the item now asked, as shown; empty when there is none
    bool finished = false;  // the content has no item left (a guide assessment walked through)
    Counts counts;
};

using Generator = std::mt19937;

// What an exercise asks: its items, their draw and their voicing.
class Content {
public:
    virtual ~Content() = default;

    virtual bool has_item() const = 0;
    // The current item as stored (a word keeps its marks).
    virtual std::string item() const = 0;
    // The clip names of the letters that are answers, and of the other language's; null where
    // any text is an answer.
    virtual const std::vector<std::string>* pool() const { return nullptr; }
    virtual const std::vector<std::string>* other_pool() const { return nullptr; }
    // The current item heard.
    virtual std::vector<Cue> ask(bool queued) const = 0;
    // After a right answer: the next item is drawn; the praise, then the next item.
    virtual std::vector<Cue> on_right() = 0;
    virtual std::vector<Cue> on_wrong() = 0;
    virtual bool finished() const { return false; }
};

// What a content is made from; each kind takes what it needs.
struct Setup {
    int language = 0;
    Generator* random = nullptr;
    std::shared_ptr<const clips::Catalogue> clips{};
    // Stored answers of the language, newest first (the drill weighs them).
    std::vector<database::LetterAnswer> history{};
    // Where the answers go when the sitting outlives the exercise (a round's page, the guide's
    // walk through several assessments); absent, the exercise keeps its own. The drill weighs
    // them as the newest answers.
    letter_practice::AnswerLog* log = nullptr;
    tutorials::Assessment* assessment = nullptr;  // the guide's
};

// A challenge of the arena as the challenges menu, the start dialog, the round page and the
// results store know it.
struct Arena {
    std::string_view command;      // the challenges menu's command
    std::string_view title;        // the menu option, the start dialog, the page, the summary
    std::string_view record_name;  // the name its rounds are stored under
    // Every name its rounds were ever stored under, the title first: the statistics count them
    // as one challenge.
    std::span<const std::string_view> stored_names;
    std::string_view voice_over;  // its menu voice-over, sounds/menus/challenges/<name>.wav
    std::string_view item_label;    // plural noun of the items
    std::string_view prompt_title;  // caption above the item
    std::string_view empty_message;
    int intro = 0;  // names its intro clip
    int target_font_size = 64;
    bool judged_on_enter = false;  // else at every change of the field
    int start_delay_ms = 0;        // from the start to the first item
    bool hide_input_on_finish = false;
};

// An untimed drill of the challenges menu, as its menu option and its page show it.
struct Drill {
    std::string_view command;     // the challenges menu's command
    std::string_view title;       // the menu option and the page
    std::string_view voice_over;  // its menu voice-over, sounds/menus/challenges/<name>.wav
    std::string_view hint;        // under the title: how to choose and leave
    std::string_view intro_clip;
    std::string_view empty_message;
};

// A kind of exercise is one row: its name, how answers are compared, where its answers are
// logged (empty: not logged), its content, and for a challenge of the arena or a drill how it is
// shown.
struct Kind {
    std::string_view name;
    Comparison comparison;
    std::string_view answer_source;
    std::unique_ptr<Content> (*make)(const Setup&);
    const Arena* arena = nullptr;
    const Drill* drill = nullptr;
};

// The kinds: "letters", "words", "drill", "guide". Throws std::out_of_range for another name.
const Kind& kind(std::string_view name);
// Every kind, the arena's challenges in the order of its menu.
std::span<const Kind> kinds();

// The text judged against the pool of letter clip names: a whole, case-sensitive name.
bool in_pool(const std::vector<std::string>& pool, std::string_view typed);

// Said when a letter of the other keyboard layout is typed.
inline constexpr std::string_view SWITCH_CLIP = "tutorials\\challenges\\switch.wav";

class Exercise {
public:
    Exercise(const Kind& kind, Setup setup, letter_practice::AnswerLog::Clock clock = {});
    Exercise(const Exercise&) = delete;
    Exercise& operator=(const Exercise&) = delete;

    const Kind& kind() const { return *kind_; }
    bool has_item() const { return content_->has_item(); }
    std::string item() const { return content_->has_item() ? content_->item() : std::string(); }
    // The item as it must be typed and is shown.
    std::string prompt() const { return typed_form(item(), kind_->comparison); }
    const Counts& counts() const { return counts_; }
    Content& content() { return *content_; }
    const Content& content() const { return *content_; }
    std::vector<Cue> ask(bool queued) const {
        return has_item() ? content_->ask(queued) : std::vector<Cue>{};
    }

    // Judges one typed text.
    Outcome submit(std::string_view typed);

    // The judged answers of the sitting, not stored yet.
    letter_practice::AnswerLog& answers() { return *setup_.log; }

private:
    Outcome outcome(Verdict verdict, std::vector<Cue> cues) const;

    const Kind* kind_;
    std::optional<letter_practice::AnswerLog> own_log_;
    Setup setup_;
    std::unique_ptr<Content> content_;
    Counts counts_;
};

}  // namespace zerbavo::exercise
