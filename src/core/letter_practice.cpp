#include "core/letter_practice.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/database/vocabulary.h"

namespace zerbavo::letter_practice {

namespace {

constexpr const char* SAVE_FAILED = "تعذر حفظ إجابات الحروف الآن.";

// An answer's weight in the view falls by this much for every newer round.
constexpr double ROUND_DECAY = 0.85;
// In the drill's weight an error counts less for every newer answer to the same letter.
constexpr double ERROR_DECAY = 0.7;
constexpr double ERROR_WEIGHT = 4.0;
constexpr double BASE_WEIGHT = 0.5;
// Each right answer since the last error halves the weight, down to this floor.
constexpr double FADE = 0.5;
constexpr double FLOOR_WEIGHT = 0.05;
constexpr double UNTRIED_WEIGHT = 1.0;

std::string count_of(int n, const char* one, const char* two, const char* few, const char* many) {
    if (n == 1) return one;
    if (n == 2) return two;
    return std::to_string(n) + " " + (n >= 3 && n <= 10 ? few : many);
}

std::string answers_phrase(int n) {
    return count_of(n, "إجابة واحدة", "إجابتين", "إجابات", "إجابة");
}
std::string times_phrase(int n) { return count_of(n, "مرة واحدة", "مرتين", "مرات", "مرة"); }

}  // namespace

AnswerLog::AnswerLog(std::string_view source, std::int64_t language, Clock clock)
    : source_(source), language_(language), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

void AnswerLog::record(std::string_view asked, std::string_view typed, bool correct) {
    answers_.push_back(database::LetterAnswer{.source = source_,
                                              .language = language_,
                                              .asked = std::string(asked),
                                              .typed = std::string(typed),
                                              .correct = correct,
                                              .answered_at = database::local_timestamp(clock_())});
}

void AnswerLog::save(database::Session& session) {
    if (answers_.empty()) return;
    database::run_unit_of_work(session, SAVE_FAILED, [&] { session.add_answer_round(answers_); });
    answers_.clear();
}

std::vector<Standing> standings(std::span<const database::LetterAnswer> newest_first,
                                std::int64_t language) {
    std::map<std::string, Standing> by_letter;
    std::map<std::string, std::map<std::string, int>> wrong_typings;
    std::map<std::string, std::pair<double, double>> weighted;  // right weight, all weight
    std::int64_t last_round = 0;
    int rank = -1;
    for (const auto& answer : newest_first) {
        if (rank < 0 || answer.round_number != last_round) {
            ++rank;
            last_round = answer.round_number;
        }
        if (answer.language != language) continue;
        Standing& s = by_letter[answer.asked];
        s.letter = answer.asked;
        ++s.answers;
        const double w = std::pow(ROUND_DECAY, rank);
        auto& [right_weight, all_weight] = weighted[answer.asked];
        all_weight += w;
        if (answer.correct) {
            ++s.right;
            right_weight += w;
        } else {
            ++wrong_typings[answer.asked][answer.typed];
        }
    }
    std::vector<Standing> result;
    for (auto& [letter, s] : by_letter) {
        const auto [right_weight, all_weight] = weighted[letter];
        s.accuracy = all_weight > 0 ? right_weight / all_weight : 1.0;
        for (const auto& [typed, n] : wrong_typings[letter]) s.typed_instead.emplace_back(typed, n);
        std::stable_sort(s.typed_instead.begin(), s.typed_instead.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        result.push_back(std::move(s));
    }
    std::stable_sort(result.begin(), result.end(), [](const Standing& a, const Standing& b) {
        if (a.accuracy != b.accuracy) return a.accuracy < b.accuracy;
        return a.answers > b.answers;
    });
    return result;
}

std::string hard_letters_report(std::span<const database::LetterAnswer> newest_first) {
    std::string text = "الحروف الصعبة: دقة كل حرف في آخر " + std::to_string(RECENT_ROUNDS) +
                       " جولة، والجولات الأحدث أكثر وزنًا.\n";
    for (const auto& [language, label] : database::LANGUAGE_LABELS) {
        text += "\n" + std::string(label) + ":\n";
        const auto letters = standings(newest_first, language);
        if (letters.empty()) {
            text += "لا توجد إجابات بعد.\n";
            continue;
        }
        for (const Standing& s : letters) {
            const auto percent = static_cast<long long>(s.accuracy * 100.0 + 1e-9);
            text += "الحرف " + s.letter + ": الدقة " + std::to_string(percent) + "% من " +
                    answers_phrase(s.answers) + ".";
            if (!s.typed_instead.empty()) {
                text += " كُتب بدلًا منه: ";
                const std::size_t shown = std::min<std::size_t>(s.typed_instead.size(), 3);
                for (std::size_t i = 0; i < shown; ++i) {
                    const auto& [typed, n] = s.typed_instead[i];
                    if (i > 0) text += "، ";
                    text += typed + " " + times_phrase(n);
                }
                text += ".";
            }
            text += "\n";
        }
    }
    return text;
}

double letter_weight(std::string_view letter,
                     std::span<const database::LetterAnswer> newest_first) {
    int seen = 0;
    int streak = 0;
    bool streak_open = true;
    double errors = 0;
    for (const auto& answer : newest_first) {
        if (answer.asked != letter) continue;
        if (answer.correct) {
            if (streak_open) ++streak;
        } else {
            streak_open = false;
            errors += std::pow(ERROR_DECAY, seen);
        }
        ++seen;
    }
    if (seen == 0) return UNTRIED_WEIGHT;
    const double weight = (BASE_WEIGHT + ERROR_WEIGHT * errors) * std::pow(FADE, streak);
    return std::max(weight, FLOOR_WEIGHT);
}

std::string next_letter(std::span<const std::string> pool,
                        std::span<const database::LetterAnswer> newest_first,
                        std::string_view previous, std::mt19937& generator) {
    const std::set<std::string> distinct(pool.begin(), pool.end());
    if (distinct.empty()) return {};
    std::vector<std::string> candidates;
    std::vector<double> weights;
    for (const auto& letter : distinct) {
        if (distinct.size() > 1 && letter == previous) continue;
        candidates.push_back(letter);
        weights.push_back(letter_weight(letter, newest_first));
    }
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    return candidates[pick(generator)];
}

std::string drill_summary(int answers, int right) {
    if (answers == 0) return "انتهى التدريب. لم تكتب أي إجابة.";
    return "انتهى التدريب. كتبت " + answers_phrase(answers) + "، الصحيح منها " +
           std::to_string(right) + ".";
}

}  // namespace zerbavo::letter_practice
