// The results store at the size of years of use: 100,000 rounds over every group and many
// students, and 5,000 broken records. Times one save, each lookup the end of a round and the
// champions list make, the statistics report and the champions list's rows with their texts.

#include "core/database/leaderboard.h"
#include "core/database/records.h"
#include "core/database/vocabulary.h"
#include "core/stats.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>
#include <tuple>

namespace {

using namespace zerbavo::database;

constexpr int ROUNDS = 100'000;
constexpr int STUDENTS = 400;
constexpr int HISTORY_ROWS = 5'000;

struct Store {
    zerbavo::test::TempDir folder;
    Session session = open_database(folder / "zerbavo.db");

    Store() {
        // Built in one transaction for speed, keeping the one-best-per-student rule the saves keep.
        std::mt19937 random(7);
        const std::string names[] = {std::string(LETTERS_RECORD_NAME),
                                     std::string(WORDS_CHALLENGE)};
        std::map<std::tuple<int, int, int, int>, std::pair<std::int64_t, int>> bests;
        for (int round = 0; round < ROUNDS; ++round) {
            const int challenge = static_cast<int>(random() % 2);
            const int level = static_cast<int>(random() % 3) + 1;
            const int language = static_cast<int>(random() % 2);
            const int student = static_cast<int>(random() % STUDENTS);
            const int correct = static_cast<int>(random() % 60);
            auto& best = bests[{challenge, level, language, student}];
            const bool achievement = correct > 0 && (best.first == 0 || correct > best.second);
            auto row =
                session.add(Acheivment{.name = names[challenge],
                                       .student_name = "طالب " + std::to_string(student),
                                       .questions = correct + static_cast<int>(random() % 10),
                                       .scores = static_cast<int>(random() % 101),
                                       .avrage = 1.0 + static_cast<double>(random() % 100) / 100.0,
                                       .correct = correct,
                                       .level = level,
                                       .language = language,
                                       .is_achievement = achievement});
            if (achievement) {
                if (best.first != 0) {
                    auto old = *session.find_acheivment(best.first);
                    old.is_achievement = false;
                    session.update(old);
                }
                best = {row.id, correct};
            }
        }
        for (int row = 0; row < HISTORY_ROWS; ++row) {
            const int level = static_cast<int>(random() % 3) + 1;
            session.add(RecordHistory{
                .challenge_name = std::string(row % 2 == 0 ? LETTERS_CHALLENGE : WORDS_CHALLENGE),
                .level = level,
                .language = static_cast<int>(random() % 2),
                .previous_holder = "طالب " + std::to_string(random() % STUDENTS),
                .previous_record = row / 100,
                .new_holder = "طالب " + std::to_string(random() % STUDENTS),
                .new_record = row / 100 + 1,
                .broken_at = local_timestamp(std::chrono::system_clock::from_time_t(
                    1'700'000'000 + static_cast<std::time_t>(random() % 100'000'000)))});
        }
        session.commit();
    }
};

Store& store() {
    static Store instance;
    return instance;
}

void BM_save_challenge_result(benchmark::State& state) {
    auto& session = store().session;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string student = "طالب " + std::to_string(round++ % STUDENTS);
        const auto previous = get_best_record_entry(session, LETTERS_RECORD_NAME, 2, 0);
        state.ResumeTiming();
        save_challenge_result(session, LETTERS_RECORD_NAME, 2, 0, student, 40, 90, 1.25, 30,
                              previous, false);
    }
}

// The end of a round that breaks a record: gold point, round, history row and retirement.
void BM_save_round_breaking_a_record(benchmark::State& state) {
    auto& session = store().session;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string student = "طالب " + std::to_string(round++ % STUDENTS);
        const auto previous = get_best_record_entry(session, LETTERS_RECORD_NAME, 3, 0);
        const int correct = static_cast<int>(previous->correct.value_or(0)) + 1;
        state.ResumeTiming();
        save_challenge_result(session, LETTERS_RECORD_NAME, 3, 0, student, correct + 5, 90, 1.25,
                              correct, previous, true, GOLD_POINT_AWARD);
    }
}

void BM_get_best_record_entry(benchmark::State& state) {
    auto& session = store().session;
    for (auto _ : state)
        benchmark::DoNotOptimize(get_best_record_entry(session, LETTERS_RECORD_NAME, 2, 1));
}

void BM_get_best_students(benchmark::State& state) {
    auto& session = store().session;
    for (auto _ : state) benchmark::DoNotOptimize(get_best_students(session));
}

void BM_get_keyboard_champions(benchmark::State& state) {
    auto& session = store().session;
    for (auto _ : state) benchmark::DoNotOptimize(get_keyboard_champions(session));
}

void BM_get_filtered_competitors(benchmark::State& state) {
    auto& session = store().session;
    for (auto _ : state) benchmark::DoNotOptimize(get_filtered_competitors(session));
}

void BM_get_filtered_competitors_by_challenge(benchmark::State& state) {
    auto& session = store().session;
    const std::string letters(LETTERS_CHALLENGE);
    for (auto _ : state) benchmark::DoNotOptimize(get_filtered_competitors(session, letters, 1, 0));
}

// Goal: under 300 ms.
void BM_build_stats_summary(benchmark::State& state) {
    auto& session = store().session;
    for (auto _ : state) benchmark::DoNotOptimize(zerbavo::stats::build_stats_summary(session));
}

// What filling the champions list costs before the toolkit: the rows of a view and the texts of
// their columns. Goal: under 150 ms for each view.
void BM_champion_list(benchmark::State& state) {
    using namespace zerbavo::stats;
    auto& session = store().session;
    const int view = static_cast<int>(state.range(0));
    ChampionFilters filters;
    if (state.range(1) != 0) filters.level = 2;
    for (auto _ : state) {
        const auto list = champion_rows(session, view, filters);
        int position = 0;
        for (const auto& row : list.rows)
            benchmark::DoNotOptimize(champion_columns(row, ++position));
    }
}

BENCHMARK(BM_save_challenge_result)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_save_round_breaking_a_record)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_get_best_record_entry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_best_students)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_keyboard_champions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_filtered_competitors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_filtered_competitors_by_challenge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_build_stats_summary)->Unit(benchmark::kMillisecond);
// (view, level filter): best students; champions; the strongest competitors of one level, the
// longest list the dialog shows.
BENCHMARK(BM_champion_list)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
