/*
 * Calculates the figures of a round and writes them as an Arabic summary with advice. describe and
 * build_performance_feedback both take their numbers from compute_figures, so the facts and the
 * advice agree. The rounding and formatting helpers also serve the stored results and the progress
 * report, so a change to them shows in all three places. The functions keep no state.
 */
#include "core/round_summary.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "core/vocabulary.h"

namespace zerbavo::round_summary {

namespace {

// Per-minute speed thresholds: words come slower than letters.
struct Thresholds {
    // Items per minute, both limits inclusive. `steady` must stay below `fast`, because it is
    // tested second.
    double fast;
    double steady;
};
constexpr Thresholds WORD_THRESHOLDS{8, 5};
constexpr Thresholds LETTER_THRESHOLDS{24, 14};

// A double has at most 1074 binary fraction digits, and each takes exactly one decimal digit,
// so this many fixed decimals write its exact value.
constexpr int EXACT_FRACTION_DIGITS = 1074;

// The truncated percentage of `part` in `whole`, 0 for an empty whole. The two double steps are
// kept apart on purpose: 29 of 50 gives 57, as the stored results always have.
int truncated_percentage(int part, int whole) {
    if (whole == 0) return 0;
    // 29 * 100 / 50 in whole numbers would give 58 instead. Truncating also means that 100 appears
    // only when every item was right at once: 199 of 200 gives 99.
    const double ratio = static_cast<double>(part) / static_cast<double>(whole);
    return static_cast<int>(static_cast<long long>(std::trunc(ratio * 100.0)));
}

double duration_minutes(int level) { return database::level_duration(level) / 60.0; }

struct Figures {
    double speed;
    double clean_speed;
    int score;
    int retry_items;
    int retry_rate;
    long long extra_attempts;
    Number avrage;
};

Figures compute_figures(int level, int questions, int correct,
                        std::span<const int> attempt_history) {
    // The braces set every figure to 0, which the running sum of extra attempts below needs.
    Figures f{};
    const double minutes = duration_minutes(level);
    // This speed counts every completed item, the clean speed only those right at the first
    // attempt. In 2 minutes, 31 items with 20 at the first attempt give 15.5 and 10.
    f.speed = round_to(questions / minutes, 1);
    f.clean_speed = round_to(correct / minutes, 1);
    f.score = truncated_percentage(correct, questions);
    // Held at 0 should `correct` ever exceed `questions`.
    f.retry_items = questions - correct > 0 ? questions - correct : 0;
    f.retry_rate = truncated_percentage(f.retry_items, questions);
    // The first attempt at an item is not extra: a history of 1, 3, 2 adds 0, 2 and 1, which makes
    // 3, while its average is 2.
    for (const int attempts : attempt_history) f.extra_attempts += attempts > 1 ? attempts - 1 : 0;
    f.avrage = average_attempts(attempt_history);
    return f;
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

// Written where the record could not be read at the end of the round.
constexpr std::string_view UNKNOWN_RECORD = "غير معروف";

}  // namespace

int accuracy(int correct, int questions) { return truncated_percentage(correct, questions); }

double as_double(const Number& number) {
    return std::visit([](auto value) { return static_cast<double>(value); }, number);
}

// Rounds the exact value of the double on its decimal digits, with exact halves going to the even
// digit. Multiplying by a power of ten first would add an error of its own: 2.675 is really stored
// a little below that, so two places give 2.67, yet 2.675 * 100 comes out as exactly 267.5 and
// would round up.
double round_to(double value, int places) {
    // Infinity and NaN have no digits to cut. The upper limit on places leaves at least one digit
    // after the cut, which rest.front() below relies on.
    if (!std::isfinite(value) || places < 0 || places >= EXACT_FRACTION_DIGITS) return value;
    // Sign, up to 309 integer digits, the point and the fraction.
    char buffer[320 + EXACT_FRACTION_DIGITS];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::fixed, EXACT_FRACTION_DIGITS);
    const std::string_view exact(buffer, static_cast<std::size_t>(written.ptr - buffer));

    const bool negative = exact.front() == '-';
    const std::size_t point = exact.find('.');
    const std::size_t cut = point + 1 + static_cast<std::size_t>(places);
    // Holds the digits without the sign, so that the carry meets nothing but digits and the point.
    // With 0 places it ends in the point, which is why the last digit is looked up with care
    // below.
    std::string kept(exact.substr(negative ? 1 : 0, cut - (negative ? 1 : 0)));
    const std::string_view rest = exact.substr(cut);

    bool up = rest.front() > '5';
    if (rest.front() == '5') {
        // A 5 followed by nothing but zeros is an exact half, and then the last kept digit
        // decides: 0.125 becomes 0.12, since 2 is even, and 0.375 becomes 0.38, since 7 is odd.
        const bool beyond_half = rest.find_first_not_of('0', 1) != std::string_view::npos;
        const char last = kept.back() == '.' ? kept[kept.size() - 2] : kept.back();
        up = beyond_half || (last - '0') % 2 == 1;
    }
    if (up) {
        std::size_t i = kept.size();
        // Adds one to the last digit and carries through nines, stepping over the point. 9.96 to
        // one place keeps "9.9", turns both nines to 0 and gets a 1 in front: "10.0".
        while (i > 0) {
            --i;
            if (kept[i] == '.') continue;
            if (kept[i] != '9') {
                ++kept[i];
                break;
            }
            kept[i] = '0';
            if (i == 0) kept.insert(kept.begin(), '1');
        }
    }
    // A small negative value can end as -0.0 here; format_number prints that as 0.
    if (negative) kept.insert(kept.begin(), '-');

    double result = value;
    // Gives the double nearest to the rounded digits. Unlike strtod, from_chars does not depend on
    // the locale's decimal point.
    std::from_chars(kept.data(), kept.data() + kept.size(), result);
    return result;
}

Number average_attempts(std::span<const int> attempt_history) {
    // No attempts give a whole 0 instead of a division by zero. Otherwise the mean has two places:
    // 1, 1, 3 gives 1.67.
    if (attempt_history.empty()) return 0LL;
    long long sum = 0;
    for (const int attempts : attempt_history) sum += attempts;
    return round_to(static_cast<double>(sum) / static_cast<double>(attempt_history.size()), 2);
}

std::string format_number(const Number& number) {
    if (const auto* whole = std::get_if<long long>(&number)) return std::to_string(*whole);
    const double value = std::get<double>(number);
    if (value == 0) return "0";  // -0.0 too
    // Enough for the longest whole double (309 digits) and the longest shortest fraction.
    char buffer[400];
    // A whole double is written without a fraction, 12.0 as "12", and others in the shortest form
    // that reads back the same, such as "7.5". The fixed format keeps exponents out of the text.
    const bool is_whole = std::isfinite(value) && value == std::trunc(value);
    const auto written =
        is_whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0)
                 : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, written.ptr);
}

std::string build_performance_feedback(std::string_view item_label, int level, int questions,
                                       int correct, std::span<const int> attempt_history) {
    const Figures f = compute_figures(level, questions, correct, attempt_history);
    // The limits depend on the Arabic word for "words" appearing in the label, so rewording an
    // item label can change how its speed is judged.
    const Thresholds limits =
        item_label.find("كلمات") != std::string_view::npos ? WORD_THRESHOLDS : LETTER_THRESHOLDS;

    std::vector<std::string> lines{"تحليل الأداء:"};
    // Returns early because 0% and a speed of 0 would read as a judgement where nothing was
    // measured.
    if (questions == 0) {
        lines.emplace_back(
            "لم تكتمل أي إجابة صحيحة بعد، لذلك لا توجد سرعة أو دقة يمكن قياسها بثقة.");
        lines.emplace_back(
            "ابدأ الجولة التالية بهدوء: استمع للسؤال كاملًا، ثم اكتب الإجابة قبل التفكير في "
            "السرعة.");
        return join_lines(lines);
    }

    // Compared after rounding to one place, so 23.96 letters a minute counts as 24 and is fast.
    // From 14 up to that the pace is steady.
    const bool fast = f.speed >= limits.fast;
    const char* speed_comment =
        fast ? "إيقاعك سريع ومناسب للمنافسة."
        : f.speed >= limits.steady
            ? "إيقاعك مستقر، ومع قليل من الثقة يمكن رفع السرعة تدريجيًا."
            : "إيقاعك هادئ؛ هذا جيد للتثبيت، والخطوة التالية هي تقليل التردد بين السؤال والإجابة.";
    lines.push_back("السرعة: أنهيت " + std::to_string(questions) + " من " +
                    std::string(item_label) + " بمعدل " + format_number(f.speed) + " في الدقيقة. " +
                    speed_comment);
    lines.push_back("الدقة: " + std::to_string(correct) + " إجابة من المحاولة الأولى، أي حوالي " +
                    std::to_string(f.score) + "%. المعدل النظيف هو " +
                    format_number(f.clean_speed) + " في الدقيقة.");
    if (f.retry_items == 0) {
        lines.emplace_back(
            "الثبات: لم تحتج إلى محاولات إضافية في الإجابات المكتملة؛ هذا يدل على ذاكرة جيدة "
            "للمفاتيح.");
    } else {
        lines.push_back("الثبات: " + std::to_string(f.retry_items) +
                        " من الإجابات احتاجت أكثر من محاولة (" + std::to_string(f.retry_rate) +
                        "%)، بإجمالي " + std::to_string(f.extra_attempts) +
                        " محاولات إضافية ومتوسط " + format_number(f.avrage) + " محاولة لكل إجابة.");
    }

    // The first match wins, so the order matters. A score of 92 at a slow pace gets the second
    // advice, and 70 at a fast pace the third. The retry rate is reached only by slower rounds
    // with a score below 85: 12 of 20 gives a score of 60 and a rate of 40, the fourth advice.
    if (f.score >= 90 && fast) {
        lines.emplace_back(
            "التركيز القادم: حافظ على نفس الهدوء، وجرّب مستوى أصعب أو حاول رفع الرقم القياسي دون "
            "التضحية بالدقة.");
    } else if (f.score >= 85) {
        lines.emplace_back(
            "التركيز القادم: دقتك قوية؛ حاول زيادة السرعة قليلًا مع الحفاظ على نفس طريقة الاستماع "
            "والكتابة.");
    } else if (fast) {
        lines.emplace_back(
            "التركيز القادم: سرعتك واضحة، لكن الأفضل الآن أن تبطئ لحظة قصيرة قبل الكتابة حتى تقل "
            "المحاولات الثانية.");
    } else if (f.retry_rate >= 40) {
        lines.emplace_back(
            "التركيز القادم: ركّز على المفاتيح التي سببت التكرار، وابدأ بجولة أبطأ حتى تصبح الإجابة "
            "الأولى أكثر ثباتًا.");
    } else {
        lines.emplace_back(
            "التركيز القادم: واصل بنفس المستوى جولة أخرى، وحاول رفع السرعة خطوة صغيرة مع تقليل "
            "المحاولات الإضافية.");
    }
    return join_lines(lines);
}

namespace {

// Shared, like correct_line, by score_line and describe, so the short and the full text word the
// counts alike.
std::string items_line(const round::RoundResult& result) {
    return "عدد " + result.item_label + " المجمعة: " + std::to_string(result.questions) + ".";
}

std::string correct_line(const round::RoundResult& result) {
    return "الإجابات الصحيحة من المحاولة الأولى: " + std::to_string(result.correct) + ".";
}

}  // namespace

std::string score_line(const round::RoundResult& result) {
    return items_line(result) + " " + correct_line(result);
}

// Lists the facts of the round, then the record, then the feedback. The result must already carry
// its record decision and final student name, as both are written out here.
std::string describe(const round::RoundResult& result) {
    const int level = result.level;
    const Figures f =
        compute_figures(level, result.questions, result.correct, result.attempt_history);

    std::vector<std::string> lines{
        "ملخص الجولة:",
        "",
        "نوع التحدي: " + result.challenge_title + ".",
        "المستوى: " + database::level_label(level),
        "اللغة: " + database::language_label(result.language) + ".",
        "مدة التحدي: " + database::duration_label(level) + ".",
        items_line(result),
        correct_line(result),
        "الدقة التقريبية: " + std::to_string(f.score) + "%.",
        "الإجابات التي احتاجت أكثر من محاولة: " + std::to_string(f.retry_items) + ".",
        "متوسط المحاولات: " + format_number(f.avrage) + ".",
    };

    const std::string none(database::NONE_LABEL);
    std::string previous_value = none;
    std::string previous_holder = none;
    // Tested first because an unknown record also has no previous_record, and would otherwise be
    // shown as if there were none.
    if (result.record.status == round::RecordStatus::unknown) {
        previous_value = previous_holder = UNKNOWN_RECORD;
    } else if (const auto& previous = result.record.previous_record) {
        // A null count reads as 0, the same as in decide_record.
        previous_value = std::to_string(previous->correct.value_or(0));
        const auto& holder = previous->student_name;
        previous_holder =
            holder && !holder->empty() ? *holder : std::string(database::UNDOCUMENTED_HOLDER);
    }
    // A first record comes here too, and its previous value and holder then show the "none" label.
    // In the other branch the earlier record still stands, so the same two values are given as the
    // current ones.
    if (result.record.is_new_record()) {
        lines.emplace_back(
            "إنجاز جميل: كسرت الرقم القياسي في هذه الجولة، وأصبح أداؤك هو العلامة الجديدة لهذا "
            "المستوى.");
        lines.push_back("الرقم القياسي الجديد: " + std::to_string(result.correct) + ".");
        lines.push_back("صاحب الرقم القياسي الجديد: " + result.student_name + ".");
        lines.push_back("الرقم القياسي السابق: " + previous_value + ".");
        lines.push_back("صاحب الرقم القياسي السابق: " + previous_holder + ".");
    } else {
        lines.push_back("الرقم القياسي الحالي: " + previous_value + ".");
        lines.push_back("صاحب الرقم القياسي الحالي: " + previous_holder + ".");
    }
    // An empty line sets the feedback apart from the record.
    lines.emplace_back();
    lines.push_back(build_performance_feedback(result.item_label, level, result.questions,
                                               result.correct, result.attempt_history));
    return join_lines(lines) + "\n";
}

}  // namespace zerbavo::round_summary
