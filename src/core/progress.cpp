/*
 * Compares a student's newest letters rounds, and the newest answers per letter, with those just
 * before them and words the outcome in Arabic. The session overload of progress_report reads the
 * rows and passes them to the other overload, which takes round figures from letters_progress and
 * letter shifts from letter_changes and joins the sentences. The two inputs run in opposite
 * directions: rounds come oldest first, letter answers newest first. Nothing is kept between
 * calls.
 */
#include "core/progress.h"

#include <algorithm>
#include <map>

#include "core/letter_practice.h"
#include "core/round_summary.h"
#include "core/vocabulary.h"

namespace zerbavo::progress {

namespace {

// The name must equal one of the aliases exactly, so rounds stored under different names of the
// letters challenge are counted together.
bool is_letters_round(const database::Acheivment& row) {
    const auto& aliases = database::LETTERS_ALIASES;
    return std::find(std::begin(aliases), std::end(aliases), row.name) != std::end(aliases);
}

// Null and empty names get the same label, so unnamed rounds are grouped as one student, together
// with rounds stored under the label itself.
std::string student_of(const database::Acheivment& row) {
    if (!row.student_name || row.student_name->empty())
        return std::string(database::UNNAMED_STUDENT);
    return *row.student_name;
}

// `newest_first` rounds of one student and language.
Window window_of(std::span<const database::Acheivment* const> newest_first) {
    // The counts are summed before dividing, so a round with more items weighs more: 10 right of
    // 10 and 10 of 30 make 20 of 40, which is 50%, not the mean of two percentages. Null counts
    // add 0.
    long long questions = 0, correct = 0;
    double minutes = 0;
    for (const auto* row : newest_first) {
        questions += row->questions.value_or(0);
        correct += row->correct.value_or(0);
        // The level's full duration in seconds stands for the time played; a round without a level
        // is taken as level 1.
        minutes += database::level_duration(row->level.value_or(1)) / 60.0;
    }
    Window w;
    w.rounds = static_cast<int>(newest_first.size());
    w.accuracy = round_summary::accuracy(static_cast<int>(correct), static_cast<int>(questions));
    // 45 items in 2 minutes give 22.5. The check keeps an empty window from dividing by zero.
    w.per_minute = minutes > 0 ? round_summary::round_to(questions / minutes, 1) : 0.0;
    return w;
}

// "آخر 5 جولات", "آخر جولتين", "آخر جولة".
std::string last_phrase(int n) {
    // Arabic has a singular, a dual and a plural that follows the numbers 3 to 10. No window holds
    // more than WINDOW rounds, so these three forms are enough.
    if (n == 1) return "آخر جولة";
    if (n == 2) return "آخر جولتين";
    return "آخر " + std::to_string(n) + " جولات";
}

// The rounds before: "الخمس التي قبلها", "الجولتين اللتين قبلها" ...
std::string before_phrase(int n) {
    // The default stands for exactly five, the largest window. Raising WINDOW needs more cases
    // here, and the report's own texts also spell out the five.
    switch (n) {
        case 1: return "الجولة التي قبلها";
        case 2: return "الجولتين اللتين قبلها";
        case 3: return "الثلاث التي قبلها";
        case 4: return "الأربع التي قبلها";
        default: return "الخمس التي قبلها";
    }
}

std::string figure(double value) { return round_summary::format_number(value); }

// Gives one line such as "heading X من 50% إلى 75%، Y ...". An empty list would leave a bare
// heading, so progress_report writes another sentence in that case.
std::string changes_line(const char* heading, const std::vector<LetterChange>& changes) {
    std::string line = heading;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const auto& c = changes[i];
        line += (i > 0 ? "، " : " ") + c.letter + " من " + std::to_string(c.before) + "% إلى " +
                std::to_string(c.now) + "%";
    }
    return line + ".\n";
}

}  // namespace

std::vector<StudentProgress> letters_progress(std::span<const database::Acheivment> rows) {
    // Student -> language -> rounds, newest first; students in the order of their last round.
    std::map<std::string, std::map<int, std::vector<const database::Acheivment*>>> rounds;
    std::vector<std::string> order;
    // Rows come in id order, so walking from the back meets the newest round first. That orders
    // the lists and also places each student by their latest letters round.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (!is_letters_round(*row)) continue;
        const std::string student = student_of(*row);
        // This test has to precede the indexing below, which creates the student's entry.
        if (!rounds.contains(student)) order.push_back(student);
        // The map keeps pointers into `rows`, not copies; the result built below holds figures
        // only. A null language counts as 0 before it is normalized.
        rounds[student][database::normalized_language(row->language.value_or(0))].push_back(
            &*row);
    }
    std::vector<StudentProgress> result;
    for (const auto& student : order) {
        StudentProgress progress{.student = student, .languages = {}};
        for (const auto& [language, newest_first] : rounds[student]) {
            const std::span<const database::Acheivment* const> all(newest_first);
            // With 7 rounds the last window takes 5 and the one before takes 2; with 12 they take
            // 5 and 5 and the two oldest are left out; with 4 there is no window before.
            const std::size_t last = std::min<std::size_t>(all.size(), WINDOW);
            LanguageProgress p{.language = language, .last = window_of(all.first(last)),
                               .before = {}};
            if (all.size() > last)
                p.before = window_of(all.subspan(last, std::min<std::size_t>(all.size() - last,
                                                                             WINDOW)));
            progress.languages.push_back(p);
        }
        result.push_back(std::move(progress));
    }
    return result;
}

std::string progress_sentence(const LanguageProgress& p) {
    std::string text = "دقتك في " + last_phrase(p.last.rounds) + " " +
                       std::to_string(p.last.accuracy) + "%";
    if (p.before)
        text += "، وكانت " + std::to_string(p.before->accuracy) + "% في " +
                before_phrase(p.before->rounds) + ".";
    else
        text += "، ولا توجد جولات قبلها للمقارنة.";
    // Both branches above end in a full stop, so this starts a second sentence, which gets its own
    // full stop at the return.
    text += " وسرعتك فيها " + figure(p.last.per_minute) + " في الدقيقة";
    if (p.before)
        text += "، وكانت " + figure(p.before->per_minute) + " في " +
                before_phrase(p.before->rounds);
    return text + ".";
}

// Keeps the answers of one language, cuts them into sittings, totals the two windows per letter
// with standings, then ranks the letters by how far their percentage moved.
LetterChanges letter_changes(std::span<const database::LetterAnswer> newest_first,
                             std::int64_t language) {
    // Filtering comes before the sittings are counted, so a sitting held in another language does
    // not use up a place in the window.
    std::vector<database::LetterAnswer> answers;
    for (const auto& a : newest_first)
        if (a.language == language) answers.push_back(a);
    // Where each of the newest sittings begins.
    std::vector<std::size_t> starts;
    // A change of round number starts a new sitting, so the answers of one sitting must lie next
    // to each other in the input.
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (i == 0 || answers[i].round_number != answers[i - 1].round_number) starts.push_back(i);
    // The end is added as a last start, so that a short history can be cut like a long one. Seven
    // sittings of 4 answers give starts 0, 4 ... 24, 28: boundary(5) is 20 and boundary(10) is
    // held at 28, so the newer side gets 20 answers and the older side 8. Without answers both
    // sides are empty.
    starts.push_back(answers.size());
    const auto boundary = [&](std::size_t sittings) {
        return starts[std::min(sittings, starts.size() - 1)];
    };
    const std::span<const database::LetterAnswer> all(answers);
    const auto now = letter_practice::standings(all.first(boundary(WINDOW)), language);
    const auto before = letter_practice::standings(
        all.subspan(boundary(WINDOW), boundary(2 * WINDOW) - boundary(WINDOW)), language);

    std::vector<std::pair<int, LetterChange>> changes;
    for (const auto& n : now) {
        const auto b = std::find_if(before.begin(), before.end(),
                                    [&](const auto& s) { return s.letter == n.letter; });
        // A letter missing from the older side has nothing to be compared with, and with very few
        // answers a single mistake moves the percentage too far: one wrong of two is already 50%.
        if (b == before.end() || n.answers < LETTER_MINIMUM || b->answers < LETTER_MINIMUM)
            continue;
        // The change is taken between the truncated percentages that are shown: 2 of 3 before and
        // 3 of 4 now give 66 and 75, a change of 9.
        LetterChange c{.letter = n.letter,
                       .before = round_summary::accuracy(b->right, b->answers),
                       .now = round_summary::accuracy(n.right, n.answers)};
        if (c.now != c.before) changes.emplace_back(c.now - c.before, c);
    }
    // Largest change first, ties in text order.
    std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) {
        // The change keeps its sign, so rises come first and the deepest fall ends up last.
        if (a.first != b.first) return a.first > b.first;
        return a.second.letter < b.second.letter;
    });
    LetterChanges result;
    for (const auto& [delta, c] : changes)
        if (delta > 0 && result.improved.size() < 3) result.improved.push_back(c);
    // Read from the back for that reason: changes of 20, 5, -10 and -30 give 20, 5 as improved and
    // -30, -10 as fallen back.
    for (auto c = changes.rbegin(); c != changes.rend(); ++c)
        if (c->first < 0 && result.fell_back.size() < 3) result.fell_back.push_back(c->second);
    return result;
}

std::string progress_report(std::span<const database::Acheivment> rows,
                            std::span<const database::LetterAnswer> newest_first) {
    std::string text = "التقدم عبر الوقت: جولات تحدي الحروف لكل طالب، آخر " +
                       std::to_string(WINDOW) +
                       " جولات مقابل الخمس التي قبلها. الدقة نسبة الإجابات الصحيحة من "
                       "المحاولة الأولى، والسرعة عدد الحروف المجمعة في الدقيقة.\n";
    const auto students = letters_progress(rows);
    if (students.empty()) text += "\nلا توجد جولات حروف بعد.\n";
    for (const auto& student : students) {
        text += "\nالطالب: " + student.student + "\n";
        for (const auto& p : student.languages)
            text += database::language_label(p.language) + ": " + progress_sentence(p) + "\n";
    }
    text += "\nالحروف في آخر " + std::to_string(WINDOW) +
            " جلسات، من الجولات والدليل والتدريب، مقابل الخمس التي قبلها، لكل حرف له " +
            std::to_string(LETTER_MINIMUM) + " إجابات أولى على الأقل في كل منهما:\n";
    // Each labelled language gets its heading, even when it has no letter to report.
    for (const auto& [language, label] : database::LANGUAGE_LABELS) {
        text += "\n" + std::string(label) + ":\n";
        const auto changes = letter_changes(newest_first, language);
        if (changes.improved.empty() && changes.fell_back.empty()) {
            text += "لا تكفي الإجابات بعد للمقارنة.\n";
            continue;
        }
        text += changes.improved.empty() ? "لم يتحسن أي حرف.\n"
                                         : changes_line("تحسنت أكثر:", changes.improved);
        text += changes.fell_back.empty() ? "لم يتراجع أي حرف.\n"
                                          : changes_line("تراجعت أكثر:", changes.fell_back);
    }
    return text;
}

// A store error is not caught here and reaches the caller.
std::string progress_report(database::Session& session) {
    // Only what the comparisons reach: two windows of each student's rounds and of each
    // language's sittings.
    const auto rows = session.select_newest_letters_rounds(2 * WINDOW);
    const auto answers = session.select_newest_sittings(2 * WINDOW);
    return progress_report(rows, answers);
}

}  // namespace zerbavo::progress
