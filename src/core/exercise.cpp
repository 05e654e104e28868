/*
 * Runs one exercise of any kind: it looks up the kind in a fixed table, creates that kind's
 * content and judges each typed answer. The table row supplies the comparison rule, the source
 * under which answers are logged and the function that makes the content. A submitted text is
 * first checked against the content's letter pool, if there is one, then compared, logged where
 * the kind has a source, and counted. The content reacts to right and wrong answers with cues,
 * which go back to the caller with the current prompt and counts.
 */
#include "core/exercise.h"

#include <algorithm>
#include <stdexcept>

#include "core/challenge.h"
#include "core/text.h"
#include "core/tutorials/assessment.h"

namespace zerbavo::exercise {

namespace {

// The range holds fatha, damma and kasra only. Shadda, sukun and the tanwin marks lie outside it,
// so they must still be typed.
constexpr bool is_untyped_vowel(std::int32_t c) { return c >= 0x064E && c <= 0x0650; }

// The general template has no body on purpose to be used: each content class named in KINDS needs
// its own specialisation below.
template <class C>
std::unique_ptr<Content> make(const Setup& setup);

template <>
std::unique_ptr<Content> make<challenge::LettersChallenge>(const Setup& setup) {
    // The random source is dereferenced unchecked, so a setup for this kind must provide one.
    return std::make_unique<challenge::LettersChallenge>(1, setup.language, *setup.random,
                                                         setup.clips);
}
template <>
std::unique_ptr<Content> make<challenge::WordsChallenge>(const Setup& setup) {
    return std::make_unique<challenge::WordsChallenge>(1, setup.language, *setup.random);
}
template <>
std::unique_ptr<Content> make<challenge::DrillLetters>(const Setup& setup) {
    return std::make_unique<challenge::DrillLetters>(setup);
}
template <>
std::unique_ptr<Content> make<tutorials::AssessmentItems>(const Setup& setup) {
    return std::make_unique<tutorials::AssessmentItems>(*setup.assessment);
}

constexpr Arena LETTERS_ARENA{
    .command = "chars",
    .title = database::LETTERS_CHALLENGE,
    .record_name = database::LETTERS_RECORD_NAME,
    .stored_names = database::LETTERS_ALIASES,
    .voice_over = "0",
    .item_label = "الحروف",
    .prompt_title = "الحرف المطلوب",
    .empty_message = "لا توجد ملفات حروف متاحة لهذا التحدي.",
    .intro = 0,
    .target_font_size = 76,
    .hide_input_on_finish = true,
};
constexpr Arena WORDS_ARENA{
    .command = "words",
    .title = database::WORDS_CHALLENGE,
    .record_name = database::WORDS_CHALLENGE,
    .stored_names = database::WORDS_ALIASES,
    .voice_over = "1",
    .item_label = "الكلمات",
    .prompt_title = "الكلمة المطلوبة",
    .empty_message = "لا توجد كلمات متاحة لهذا التحدي.",
    .intro = 1,
    .target_font_size = 58,
    .judged_on_enter = true,
    .start_delay_ms = 1000,
};

constexpr Drill HARD_LETTERS_DRILL{
    .command = "drill",
    .title = "تدريب الحروف الصعبة",
    .voice_over = "2",
    .hint = "اختر اللغة بالأسهم ثم Enter. أثناء التدريب: F2 لإعادة الحرف، وEscape للخروج.",
    .intro_clip = "tutorials\\challenges\\drill.wav",
    .empty_message = "لا توجد عناصر متاحة لهذا التحدي.",
};

// A new exercise is a row here and its content class; a new challenge of the arena has an Arena
// too, which the menu, the start dialog, the round page and the statistics read, and a drill a
// Drill, which the menu and the drill page read.
constexpr Kind KINDS[] = {
    {"letters", Comparison::exact, letter_practice::ROUND_SOURCE,
     make<challenge::LettersChallenge>, &LETTERS_ARENA},
    {"words", Comparison::ignoring_marks, {}, make<challenge::WordsChallenge>, &WORDS_ARENA},
    {"drill", Comparison::exact, letter_practice::DRILL_SOURCE, make<challenge::DrillLetters>,
     nullptr, &HARD_LETTERS_DRILL},
    {"guide", Comparison::exact, letter_practice::GUIDE_SOURCE, make<tutorials::AssessmentItems>},
};

}  // namespace

// Under ignoring_marks "كَتَبَ" becomes "كتب"; the other characters keep their bytes and order.
std::string typed_form(std::string_view expected, Comparison how) {
    if (how == Comparison::exact) return std::string(expected);
    std::string form;
    form.reserve(expected.size());
    for (text::Utf8Walker walk(expected); walk.next();)
        if (!is_untyped_vowel(walk.value())) form.append(walk.bytes());
    return form;
}

bool matches(std::string_view expected, std::string_view typed, Comparison how) {
    if (how == Comparison::exact) return typed == expected;
    // Only the expected text is reduced. The typed text is compared as it is, so a short vowel
    // typed by the student makes the answer wrong.
    return typed == typed_form(expected, how);
}

// The reference points into the static table and stays valid for the whole run, which lets an
// Exercise keep the address. An unknown name throws instead of returning a default.
const Kind& kind(std::string_view name) {
    for (const Kind& row : KINDS)
        if (row.name == name) return row;
    throw std::out_of_range("no exercise of that kind");
}

std::span<const Kind> kinds() { return KINDS; }

bool in_pool(const std::vector<std::string>& pool, std::string_view typed) {
    if (typed.empty()) return false;
    // The pool is searched for the clip file name of the typed text, not for the text itself.
    return std::find(pool.begin(), pool.end(), text::clip_file_name(typed)) != pool.end();
}

Exercise::Exercise(const Kind& kind, Setup setup, letter_practice::AnswerLog::Clock clock)
    : kind_(&kind), setup_(std::move(setup)) {
    // A log supplied by the caller is used as it is, and the clock then goes unused. Otherwise
    // setup_.log points at the member own_log_. This must come before the content is made, because
    // make receives setup_ and should find the log in place.
    if (!setup_.log) {
        own_log_.emplace(kind.answer_source, setup_.language, std::move(clock));
        setup_.log = &*own_log_;
    }
    content_ = kind.make(setup_);
}

// The cues are computed before this body runs, so prompt and finished describe the content after
// it has reacted to the answer.
Outcome Exercise::outcome(Verdict verdict, std::vector<Cue> cues) const {
    return Outcome{.verdict = verdict,
                   .cues = std::move(cues),
                   .prompt = prompt(),
                   .finished = content_->finished(),
                   .counts = counts_};
}

Outcome Exercise::submit(std::string_view typed) {
    // Ignored input returns before the log and the counts, so it costs the student no attempt.
    if (!content_->has_item() || typed.empty()) return outcome(Verdict::ignored, {});
    // Where the items are letters, only a letter of the pool is an answer; one of the other
    // keyboard layout asks for that layout.
    if (const auto* pool = content_->pool(); pool && !in_pool(*pool, typed)) {
        // The current pool was tried first, so a letter found in both pools is judged as an answer
        // and does not ask for a switch.
        const auto* other = content_->other_pool();
        if (other && in_pool(*other, typed))
            return outcome(Verdict::other_language, {Cue{.clip = std::string(SWITCH_CLIP)}});
        return outcome(Verdict::ignored, {});
    }
    const std::string asked = content_->item();
    const bool right = matches(asked, typed, kind_->comparison);
    if (!kind_->answer_source.empty()) setup_.log->record(asked, typed, right);
    ++counts_.answers;
    if (!right) {
        ++counts_.attempt;
        return outcome(Verdict::wrong, content_->on_wrong());
    }
    ++counts_.right;
    // Starting from attempt 1, one wrong answer raises it to 2; the right answer then adds 2 to
    // the history, leaves first_try alone and resets the attempt to 1 for the next item.
    if (counts_.attempt < 2) ++counts_.first_try;
    counts_.attempt_history.push_back(counts_.attempt);
    counts_.attempt = 1;
    return outcome(Verdict::right, content_->on_right());
}

}  // namespace zerbavo::exercise
