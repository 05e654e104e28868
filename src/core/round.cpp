#include "core/round.h"

#include <cstdint>
#include <utility>

#include <unicode/utf8.h>

#include "core/database/leaderboard.h"
#include "core/database/records.h"
#include "core/database/vocabulary.h"
#include "core/round_summary.h"

namespace zerbavo::round {

namespace {

constexpr bool is_untyped_vowel(UChar32 c) { return c >= 0x064E && c <= 0x0650; }

// The clock is heard from the tick that shows this many seconds left.
constexpr int CLOCK_SECONDS = 10;

Comparison comparison_of(Kind kind) {
    return kind == Kind::words ? Comparison::ignoring_marks : Comparison::exact;
}

std::string letter_of(const std::string& file_name) {
    constexpr std::string_view extension = ".wav";
    if (!file_name.ends_with(extension)) return file_name;
    return file_name.substr(0, file_name.size() - extension.size());
}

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

RecordDecision decide_record(int correct, const std::optional<database::Acheivment>& previous) {
    RecordDecision decision;
    decision.previous_record = previous;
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
        return error.what();
    }
    return std::nullopt;
}

Round::Round(Settings settings, challenge::Generator random)
    : settings_(std::move(settings)),
      random_(std::move(random)),
      total_(database::level_duration(settings_.level)),
      letter_answers_(letter_practice::ROUND_SOURCE, settings_.language) {
    settings_.student_name = database::trimmed_name(settings_.student_name);
    if (settings_.student_name.empty()) settings_.student_name = database::UNNAMED_STUDENT;
}

bool Round::start() {
    if (phase_ != Phase::ready) return has_item();
    phase_ = Phase::running;
    if (settings_.kind == Kind::words)
        content_.emplace<challenge::WordsChallenge>(1, settings_.language, random_);
    else
        content_.emplace<challenge::LettersChallenge>(1, settings_.language, random_);
    attempts_ = 1;
    attempt_history_.clear();
    return has_item();
}

bool Round::has_item() const {
    if (const auto* letters = std::get_if<challenge::LettersChallenge>(&content_))
        return letters->character.has_value();
    if (const auto* words = std::get_if<challenge::WordsChallenge>(&content_))
        return !words->word.empty();
    return false;
}

std::string Round::item() const {
    if (const auto* letters = std::get_if<challenge::LettersChallenge>(&content_))
        return letters->character ? letter_of(*letters->character) : std::string();
    if (const auto* words = std::get_if<challenge::WordsChallenge>(&content_)) return words->word;
    return {};
}

std::string Round::answer() const { return typed_form(item(), comparison_of(settings_.kind)); }

Verdict Round::judge(std::string_view typed) {
    if (phase_ != Phase::running || !has_item()) return Verdict::ignored;
    if (auto* letters = std::get_if<challenge::LettersChallenge>(&content_)) {
        // Only a letter of the pool is an answer.
        if (!letters->is_available(typed))
            return letters->is_other_language_letter(typed) ? Verdict::other_language
                                                            : Verdict::ignored;
    } else if (typed.empty()) {
        return Verdict::ignored;
    }
    const bool right = matches(item(), typed, comparison_of(settings_.kind));
    if (settings_.kind == Kind::letters) letter_answers_.record(item(), typed, right);
    if (!right) {
        ++attempts_;
        return Verdict::wrong;
    }
    std::visit(
        [](auto& content) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(content)>, std::monostate>)
                content.next();
        },
        content_);
    ++questions_;
    if (attempts_ < 2) ++correct_;
    attempt_history_.push_back(attempts_);
    attempts_ = 1;
    return Verdict::right;
}

Tick Round::tick() {
    if (phase_ != Phase::running) return {.remaining = remaining()};
    ++time_;
    Tick tick{.remaining = remaining(), .clock = remaining() <= CLOCK_SECONDS};
    if (time_ >= total_) {
        phase_ = Phase::finished;
        tick.finished = true;
    }
    return tick;
}

const RecordDecision& Round::decide_record(database::Session& session) {
    if (!record_)
        record_ = look_up_record(session, settings_.record_name, settings_.level,
                                 settings_.language, correct_);
    return *record_;
}

void Round::name_student(const std::string& name) {
    settings_.student_name = name;
    settings_.student_name_specified = name != database::UNNAMED_STUDENT;
}

RoundResult Round::result() const {
    return RoundResult{
        .challenge_title = settings_.challenge_title,
        .record_name = settings_.record_name,
        .item_label = settings_.item_label,
        .level = settings_.level,
        .language = settings_.language,
        .student_name = settings_.student_name,
        .questions = questions_,
        .correct = correct_,
        .attempt_history = attempt_history_,
        .record = record_.value_or(RecordDecision{}),
        .letter_answers = letter_answers_.answers(),
    };
}

}  // namespace zerbavo::round
