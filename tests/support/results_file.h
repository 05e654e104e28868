#pragma once
// Results files of any size for tests and benchmarks: rounds over every group and many
// students, kept to one current best per student and group as saving keeps it, with broken
// records, gold points and judged letter answers beside them.

#include <cstdint>
#include <filesystem>

namespace zerbavo::test {

struct ResultsSize {
    std::int64_t rounds = 0;
    std::int64_t history = 0;
    std::int64_t answers = 0;
    int students = 400;
};

// Years of a school's use scaled to `rounds`: a history row for every 20 rounds and five
// judged answers a round.
ResultsSize results_size(std::int64_t rounds);

// Creates the file as the program does and fills it in one transaction. With `odd`, about one
// row in twelve holds what older programs, other versions or hand edits leave: nulls, texts and
// fractions in number columns, unknown names, levels and languages, blank and case-varied
// names, broken UTF-8, several current bests of one student, history without a time.
void fill_results_file(const std::filesystem::path& file, const ResultsSize& size,
                       unsigned seed = 7, bool odd = false);

}  // namespace zerbavo::test
