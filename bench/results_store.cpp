// The results store at sizes from a new copy to years of a school's use: times one save, each
// look-up the end of a round and the champions list make, the statistics report and the
// champions list's rows with their texts, and prints them side by side, one column per size.
// Arguments: the numbers of rounds (default 1000 10000 100000 1000000); each file also holds a
// history row for every 20 rounds and five judged answers a round.

#include "core/database/leaderboard.h"
#include "core/database/records.h"
#include "core/letter_practice.h"
#include "core/progress.h"
#include "core/stats.h"
#include "core/vocabulary.h"
#include "support/results_file.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zerbavo::database;
using Clock = std::chrono::steady_clock;

struct Operation {
    const char* what;
    // Runs once; `run` counts the calls, so that saves go to other students each time.
    std::function<void(Session&, int run)> run;
};

constexpr int STUDENTS = 400;

std::string student(int run) { return "طالب " + std::to_string(run % STUDENTS); }

std::vector<LetterAnswer> round_answers() {
    std::vector<LetterAnswer> answers;
    for (const char* letter : {"ب", "ت", "ث", "ج", "ح"})
        answers.push_back({.source = "round", .asked = letter, .typed = letter, .correct = true});
    return answers;
}

const std::vector<Operation>& operations() {
    using namespace zerbavo::stats;
    static const std::vector<Operation> all{
        {"save a round (5 answers)",
         [](Session& s, int run) {
             const auto previous = get_best_record_entry(s, LETTERS_RECORD_NAME, 2, 0);
             const auto answers = round_answers();
             save_challenge_result(s, LETTERS_RECORD_NAME, 2, 0, student(run), 40, 90, 1.25, 30,
                                   previous, false, 0, answers);
         }},
        {"save a round breaking a record",
         [](Session& s, int run) {
             const auto previous = get_best_record_entry(s, LETTERS_RECORD_NAME, 3, 0);
             const int correct = static_cast<int>(previous ? previous->correct.value_or(0) : 0) + 1;
             const auto answers = round_answers();
             save_challenge_result(s, LETTERS_RECORD_NAME, 3, 0, student(run), correct + 5, 90,
                                   1.25, correct, previous, true, GOLD_POINT_AWARD, answers);
         }},
        {"get_best_record_entry",
         [](Session& s, int) { get_best_record_entry(s, LETTERS_RECORD_NAME, 2, 1); }},
        {"get_student_best_record_entry",
         [](Session& s, int run) {
             get_student_best_record_entry(s, LETTERS_RECORD_NAME, 2, 1, student(run));
         }},
        {"get_best_students", [](Session& s, int) { get_best_students(s); }},
        {"get_keyboard_champions", [](Session& s, int) { get_keyboard_champions(s); }},
        {"get_filtered_competitors", [](Session& s, int) { get_filtered_competitors(s); }},
        {"get_filtered_competitors (letters 1 0)",
         [](Session& s, int) {
             get_filtered_competitors(s, std::string(LETTERS_CHALLENGE), 1, 0);
         }},
        {"hard letters (20 newest rounds)",
         [](Session& s, int) {
             zerbavo::letter_practice::hard_letters_report(
                 s.select_letter_answers(zerbavo::letter_practice::RECENT_ROUNDS));
         }},
        {"build_stats_summary", [](Session& s, int) { build_stats_summary(s); }},
        // What the statistics dialog waits for on its readers: the report and the two pages,
        // started together as the dialog starts them.
        {"dialog's reads on threads",
         [](Session& s, int) {
             auto report = start_stats_summary(s);
             auto pages = start_reading(s, [](Session& reader) {
                 return zerbavo::letter_practice::hard_letters_report(reader.select_letter_answers(
                            zerbavo::letter_practice::RECENT_ROUNDS)) +
                        zerbavo::progress::progress_report(reader);
             });
             report.get();
             pages.get();
         }},
        {"  report on threads", [](Session& s, int) { start_stats_summary(s).get(); }},
        {"  rounds' sums on one thread",
         [](Session& s, int) { s.round_totals(challenge_name_aliases(WORDS_CHALLENGE)); }},
        {"  record grid", [](Session& s, int) { s.select_record_grid(); }},
        {"  record history", [](Session& s, int) { format_record_history(s); }},
        {"  progress page", [](Session& s, int) { zerbavo::progress::progress_report(s); }},
        // The champions list before the toolkit: rows of a view and the texts of their columns.
        {"champion list: best students",
         [](Session& s, int) {
             int position = 0;
             for (const auto& row : champion_rows(s, CHAMPION_VIEW_STUDENTS, {}).rows)
                 champion_columns(row, ++position);
         }},
        {"champion list: records",
         [](Session& s, int) {
             int position = 0;
             for (const auto& row : champion_rows(s, CHAMPION_VIEW_RECORDS, {}).rows)
                 champion_columns(row, ++position);
         }},
        {"champion list: competitors of level 2",
         [](Session& s, int) {
             int position = 0;
             for (const auto& row : champion_rows(s, CHAMPION_VIEW_RECORDS, {.level = 2}).rows)
                 champion_columns(row, ++position);
         }},
    };
    return all;
}

// The median of repeated runs: at least 5, until 300 ms have gone by, at most 200.
double median_ms(const Operation& operation, Session& session) {
    std::vector<double> times;
    const auto started = Clock::now();
    for (int run = 0; run < 200; ++run) {
        const auto before = Clock::now();
        operation.run(session, run);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        if (run >= 4 && Clock::now() - started > std::chrono::milliseconds(300)) break;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string size_label(long rounds) {
    if (rounds >= 1'000'000 && rounds % 1'000'000 == 0)
        return std::to_string(rounds / 1'000'000) + "M";
    if (rounds >= 1'000 && rounds % 1'000 == 0) return std::to_string(rounds / 1'000) + "k";
    return std::to_string(rounds);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::max(0L, std::atol(argv[i])));
    if (sizes.empty()) sizes = {1'000, 10'000, 100'000, 1'000'000};

    const auto& all = operations();
    std::vector<std::vector<double>> figures(all.size());
    for (long rounds : sizes) {
        zerbavo::test::TempDir folder;
        const auto file = folder / "zerbavo.db";
        std::fprintf(stderr, "filling %s rounds...\n", size_label(rounds).c_str());
        zerbavo::test::fill_results_file(file, zerbavo::test::results_size(rounds));
        Session session = open_database(file);
        for (std::size_t i = 0; i < all.size(); ++i)
            figures[i].push_back(median_ms(all[i], session));
    }

    std::printf("%-40s", "median ms, rounds:");
    for (long rounds : sizes) std::printf("%10s", size_label(rounds).c_str());
    std::printf("\n");
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::printf("%-40s", all[i].what);
        for (double ms : figures[i]) std::printf("%10.3f", ms);
        std::printf("\n");
    }
    return 0;
}
