// How often each item comes up over many draws, for the figures the tests leave out: the round's
// draw over four words (about a quarter each, never the same twice in a row) and the hard
// letters draw over a learner's past (letters missed lately far more often). Argument: the
// number of draws (default 100000); each draw is seeded from the system.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/challenge.h"
#include "core/database/database.h"
#include "core/letter_practice.h"
#include "core/paths.h"
#include "support/temp_dir.h"

namespace {

using namespace zerbavo;

struct Tally {
    std::map<std::string, long> counts;
    long repeats = 0;
};

void print(const char* title, const Tally& tally, long draws) {
    std::printf("%s (%ld draws, %ld the same as the one before)\n", title, draws, tally.repeats);
    for (const auto& [item, count] : tally.counts)
        std::printf("  %s  %6.2f %%\n", item.c_str(), 100.0 * static_cast<double>(count) / draws);
}

template <typename Draw>
Tally tally(long draws, Draw draw) {
    Tally result;
    std::string previous;
    for (long i = 0; i < draws; ++i) {
        const std::string item = draw(previous);
        if (item == previous) ++result.repeats;
        ++result.counts[item];
        previous = item;
    }
    return result;
}

// A learner's past as the store gives it, newest first: ة missed three times lately, ب right
// five times, ه and ت never tried.
std::vector<database::LetterAnswer> learner_past() {
    // Rounds newest first, each one's answers in the order given.
    const std::vector<std::vector<std::pair<std::string, std::string>>> rounds{
        {{"ة", "ه"}, {"ب", "ب"}},
        {{"ب", "ب"}, {"ة", "ه"}, {"ب", "ب"}},
        {{"ب", "ب"}, {"ب", "ب"}, {"ة", "ه"}},
    };
    std::vector<database::LetterAnswer> past;
    std::int64_t round = static_cast<std::int64_t>(rounds.size());
    for (const auto& answers : rounds) {
        for (auto it = answers.rbegin(); it != answers.rend(); ++it)
            past.push_back({.round_number = round,
                            .source = "round",
                            .asked = it->first,
                            .typed = it->second,
                            .correct = it->first == it->second});
        --round;
    }
    return past;
}

}  // namespace

int main(int argc, char** argv) {
    const long draws = argc > 1 ? std::max(1L, std::atol(argv[1])) : 100'000;
    std::random_device seed;

    test::TempDir root;
    paths::fix(root.path());
    const auto words = root / "tutorials/words/arabic/words.txt";
    std::filesystem::create_directories(words.parent_path());
    std::ofstream(words) << "ا ب ت ث";
    challenge::Generator random{seed()};
    challenge::WordsChallenge round(1, 0, random);
    print("round draw, four words", tally(draws, [&](const std::string&) { return round.next(); }),
          draws);

    const std::vector<std::string> pool{"ة", "ه", "ب", "ت"};
    const auto past = learner_past();
    std::mt19937 generator{seed()};
    print("hard letters draw, ة missed lately, ب right five times, ه and ت never tried",
          tally(draws,
                [&](const std::string& previous) {
                    return letter_practice::next_letter(pool, past, previous, generator);
                }),
          draws);
    return 0;
}
