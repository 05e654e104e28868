/*
 * Collects the judged answers of a sitting and turns stored ones into figures for each letter.
 * record numbers the tries and save stores the batch; tally later reads such rows and sorts them
 * into first answers, retries and layout slips. standings ranks those figures for
 * hard_letters_report, while letter_weight and next_letter turn them into odds for the drill. The
 * rows must come newest first with the rows of a round side by side, because both the ageing and
 * the detection of retries go by their order.
 */
#include "core/letter_practice.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "core/vocabulary.h"

namespace zerbavo::letter_practice {

namespace {

constexpr const char* SAVE_FAILED = "تعذر حفظ إجابات الحروف الآن.";

// An answer's weight falls by this much for every newer round.
constexpr double ROUND_DECAY = 0.85;
// The drill's weights: a letter surely answered right keeps the base, one surely always missed
// gets base + ERROR_WEIGHT; a letter never answered stands between one answered right and one
// missed once.
constexpr double BASE_WEIGHT = 0.1;
constexpr double ERROR_WEIGHT = 12.0;
constexpr double UNTRIED_WEIGHT = 0.5;

// Arabic counting: 1 and 2 have words of their own without a digit, 3 to 10 take `few`, and the
// rest, 0 included, take `many`. So times_phrase gives "مرتين" for 2, "5 مرات" for 5 and "11 مرة"
// for 11.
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
    // An empty std::function throws when called, so record relies on a clock being set here.
    if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

void AnswerLog::record(std::string_view asked, std::string_view typed, bool correct) {
    // asked_ holds the letter last missed, so another letter starts again at 1. Miss, miss, right
    // on one letter are logged as tries 1, 2 and 3, and the next answer is 1 again even for the
    // same letter.
    if (asked != asked_) attempt_ = 1;
    answers_.push_back(database::LetterAnswer{.source = source_,
                                              .language = language_,
                                              .asked = std::string(asked),
                                              .typed = std::string(typed),
                                              .correct = correct,
                                              .answered_at = database::local_timestamp(clock_()),
                                              .attempt = attempt_});
    if (correct) {
        asked_.clear();
        attempt_ = 1;
    } else {
        asked_ = asked;
        ++attempt_;
    }
}

void AnswerLog::save(database::Session& session) {
    if (answers_.empty()) return;
    database::run_unit_of_work(session, SAVE_FAILED, [&] { session.add_answer_round(answers_); });
    // Must stay after the unit of work, whose exception skips it and so keeps the answers. asked_
    // and attempt_ are left alone, so a letter missed before the save goes on with its count of
    // tries after it.
    answers_.clear();
}

// One letter of the other language anywhere in the text is enough: for Arabic, "5a" passes over
// the digit and is a slip at the "a". Empty text is not a slip.
bool is_layout_slip(std::int64_t language, std::string_view typed) {
    for (std::size_t i = 0; i < typed.size();) {
        const auto lead = static_cast<unsigned char>(typed[i]);
        if (lead < 0x80) {
            if (language != 0 && language != 1) return false;
            if (language == 0 && ((lead >= 'a' && lead <= 'z') || (lead >= 'A' && lead <= 'Z')))
                return true;
            ++i;
            continue;
        }
        // Every Arabic letter is two bytes, U+0600 to U+06FF: lead byte D8 to DB.
        if (language == 1 && lead >= 0xD8 && lead <= 0xDB) return true;
        // Steps over a whole UTF-8 character by its lead byte, so that the next byte looked at is
        // a lead byte again. A sequence cut short at the end only carries i past the size, which
        // ends the loop.
        i += lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    }
    return false;
}

namespace {

// z of a two-sided 95% interval.
constexpr double CONFIDENCE_Z = 1.96;

// No answers allow any accuracy, hence 1.0, which also avoids dividing by zero. One answer,
// missed, gives 3.84 / 4.84 = 0.79; nineteen, all missed, give 3.84 / 22.84 = 0.17, so the letter
// missed more often ranks as harder.
double upper_bound(double accuracy, int n) {
    if (n <= 0) return 1.0;
    const double z2 = CONFIDENCE_Z * CONFIDENCE_Z;
    const double spread =
        CONFIDENCE_Z * std::sqrt(accuracy * (1 - accuracy) / n + z2 / (4.0 * n * n));
    return std::min(1.0, (accuracy + z2 / (2.0 * n) + spread) / (1 + z2 / n));
}

struct Tally {
    Standing standing;
    // Sorted by text, an order the stable sort in tally keeps for equal counts.
    std::map<std::string, int> wrong_typings;
    double right_weight = 0;
    double all_weight = 0;
};

// Every letter answered in `language` (all languages when absent), keyed by letter.
std::map<std::string, Tally> tally(std::span<const database::LetterAnswer> newest_first,
                                   std::optional<std::int64_t> language) {
    std::vector<int> rank(newest_first.size());
    for (std::size_t i = 0, r = 0; i < newest_first.size(); ++i) {
        // Rank counts the rounds present, not the gap between their numbers: rounds 9, 9, 7 get 0,
        // 0, 1. Rows of both languages take part, since the language is filtered later.
        if (i > 0 && newest_first[i].round_number != newest_first[i - 1].round_number) ++r;
        rank[i] = static_cast<int>(r);
    }
    std::map<std::string, Tally> letters;
    // Oldest first, so that an item's answers come in the order they were typed.
    const database::LetterAnswer* previous = nullptr;
    // Whether the current item already has the one answer that counts.
    bool item_judged = false;
    for (std::size_t k = newest_first.size(); k-- > 0;) {
        const auto& answer = newest_first[k];
        const bool same_sitting = previous && previous->round_number == answer.round_number;
        // A row stored before attempts were kept counts as a retry only right after a miss of
        // the same letter in the same sitting (a miss keeps the letter asked).
        const bool retry =
            answer.attempt ? *answer.attempt > 1
                           : same_sitting && previous->asked == answer.asked && !previous->correct;
        if (!retry) item_judged = false;
        previous = &answer;
        // Skips only after previous and item_judged are updated, so that a retry is judged against
        // the row really typed before it, whatever its language.
        if (language && answer.language != *language) continue;
        Tally& t = letters[answer.asked];
        t.standing.letter = answer.asked;
        // A slip leaves item_judged as it is, so the item still waits for its first answer: slip,
        // miss, right on one letter count as one slip, one wrong first answer and one retry.
        if (!answer.correct && is_layout_slip(answer.language, answer.typed)) {
            ++t.standing.layout_slips;
            continue;
        }
        if (item_judged) {
            ++t.standing.retries;
            continue;
        }
        item_judged = true;
        // The newest round weighs 1, the one before 0.85, the next 0.7225. A letter right in the
        // newest round and missed in the one before has accuracy 1 / 1.85 = 0.54.
        const double w = std::pow(ROUND_DECAY, rank[k]);
        ++t.standing.answers;
        t.all_weight += w;
        if (answer.correct) {
            ++t.standing.right;
            t.right_weight += w;
        } else {
            ++t.wrong_typings[answer.typed];
        }
    }
    for (auto& [letter, t] : letters) {
        Standing& s = t.standing;
        // A letter with nothing but slips has no weight to divide by; it gets 1.0 here, and
        // callers tell it apart by answers being 0.
        s.accuracy = t.all_weight > 0 ? t.right_weight / t.all_weight : 1.0;
        s.score = upper_bound(s.accuracy, s.answers);
        for (const auto& [typed, n] : t.wrong_typings) s.typed_instead.emplace_back(typed, n);
        std::stable_sort(s.typed_instead.begin(), s.typed_instead.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
    }
    return letters;
}

}  // namespace

std::vector<Standing> standings(std::span<const database::LetterAnswer> newest_first,
                                std::int64_t language) {
    std::vector<Standing> result;
    // Letters with only layout slips are left out. The map yields the letters in text order, which
    // the stable sort below keeps for full ties.
    for (auto& [letter, t] : tally(newest_first, language))
        if (t.standing.answers > 0) result.push_back(std::move(t.standing));
    std::stable_sort(result.begin(), result.end(), [](const Standing& a, const Standing& b) {
        if (a.score != b.score) return a.score < b.score;
        if (a.accuracy != b.accuracy) return a.accuracy < b.accuracy;
        return a.answers > b.answers;
    });
    return result;
}

std::string hard_letters_report(std::span<const database::LetterAnswer> newest_first) {
    std::string text =
        "الحروف الصعبة في آخر " + std::to_string(RECENT_ROUNDS) + " جولة، أصعبها أولًا.\n" +
        "لكل حرف: عدد المرات التي كُتب فيها صحيحًا من المحاولة الأولى من عدد المرات التي سُئل "
        "فيها، ثم الدقة الموزونة، وفيها الجولات الأحدث أكثر وزنًا. المحاولات التي تلي الخطأ لا "
        "تُحسب، والمفاتيح من اللغة الأخرى أخطاء تبديل تُعد وحدها.\n"
        "الترتيب يراعي عدد الإجابات، فحرف أُخطئ فيه مرة واحدة لا يتقدم على حرف أُخطئ فيه مرات "
        "كثيرة. الحرف الذي له أقل من " +
        std::to_string(FEW_ANSWERS) + " إجابات معلَّم بعبارة: إجابات قليلة.\n";
    for (const auto& [language, label] : database::LANGUAGE_LABELS) {
        // Not "\n" + string: GCC 12 warns falsely (-Wrestrict) on that at -O3.
        text.append("\n").append(label).append(":\n");
        const auto letters = standings(newest_first, language);
        if (letters.empty()) {
            text += "لا توجد إجابات بعد.\n";
            continue;
        }
        for (const Standing& s : letters) {
            // Rounds down, so 99.9 shows as 99. The small addend makes up for binary fractions:
            // 0.29 * 100 comes out just under 29 and would otherwise show as 28.
            const auto percent = static_cast<long long>(s.accuracy * 100.0 + 1e-9);
            text += "الحرف " + s.letter + (s.few_answers() ? " (إجابات قليلة)" : "") + ": صحيح " +
                    std::to_string(s.right) + " من " + answers_phrase(s.answers) +
                    "، والدقة الموزونة " + std::to_string(percent) + "%.";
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
            if (s.layout_slips > 0)
                text += " مفتاح من اللغة الأخرى: " + times_phrase(s.layout_slips) + ".";
            text += "\n";
        }
    }
    return text;
}

// The score is at most 1, so the weight never falls below the base. One miss alone scores 0.79 and
// weighs about 2.58, against 0.5 for an untried letter and 0.1 for one always answered right.
double letter_weight(const Standing& standing) {
    return BASE_WEIGHT + ERROR_WEIGHT * (1.0 - standing.score);
}

double letter_weight(std::string_view letter,
                     std::span<const database::LetterAnswer> newest_first) {
    const auto letters = tally(newest_first, std::nullopt);
    const auto found = letters.find(std::string(letter));
    // A letter that only met layout slips is in the map but has no judged answer, so it weighs the
    // same as one never seen.
    if (found == letters.end() || found->second.standing.answers == 0) return UNTRIED_WEIGHT;
    return letter_weight(found->second.standing);
}

std::string next_letter(std::span<const std::string> pool,
                        std::span<const database::LetterAnswer> newest_first,
                        std::string_view previous, std::mt19937& generator) {
    // The set drops repeats, so a letter listed twice in the pool is not drawn twice as often.
    const std::set<std::string> distinct(pool.begin(), pool.end());
    if (distinct.empty()) return {};
    const auto letters = tally(newest_first, std::nullopt);
    std::vector<std::string> candidates;
    std::vector<double> weights;
    for (const auto& letter : distinct) {
        // The size check lets a pool of one letter repeat it; without it there would be no
        // candidate left to draw.
        if (distinct.size() > 1 && letter == previous) continue;
        candidates.push_back(letter);
        const auto found = letters.find(letter);
        weights.push_back(found == letters.end() || found->second.standing.answers == 0
                              ? UNTRIED_WEIGHT
                              : letter_weight(found->second.standing));
    }
    // The index drawn is that of the weight, so both vectors must grow together. With weights
    // 2.58, 0.5 and 0.1 the first letter comes up about 81% of the time.
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    return candidates[pick(generator)];
}

std::string drill_summary(int answers, int right) {
    // No answers get a sentence of their own, as the counted phrase would read "0 إجابة".
    if (answers == 0) return "انتهى التدريب. لم تكتب أي إجابة.";
    return "انتهى التدريب. كتبت " + answers_phrase(answers) + "، الصحيح منها " +
           std::to_string(right) + ".";
}

}  // namespace zerbavo::letter_practice
