#pragma once
// Which letters a learner confuses: every judged answer to a letter is kept, the letters are
// ranked by how often they were answered right (newest rounds weighing most), and the drill asks
// the letters that went wrong more often than the ones that go right.

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/database/database.h"

namespace zerbavo::letter_practice {

// Where an answer was given.
inline constexpr std::string_view ROUND_SOURCE = "round";
inline constexpr std::string_view GUIDE_SOURCE = "guide";
inline constexpr std::string_view DRILL_SOURCE = "drill";

// How many of the newest rounds the view and the drill look at.
inline constexpr std::int64_t RECENT_ROUNDS = 20;

// The answers of one sitting (a round, a walk of the guide, a drill), kept in memory while the
// learner types, so that no keystroke waits for the disk, and stored together at its end.
class AnswerLog {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    AnswerLog(std::string_view source, std::int64_t language, Clock clock = {});

    // Each answer carries its try at the item: 1 after a right answer (or as the sitting's
    // first), one more after each wrong one, since an item is asked until it is answered right.
    void record(std::string_view asked, std::string_view typed, bool correct);
    // The answers not stored yet, oldest first.
    const std::vector<database::LetterAnswer>& answers() const { return answers_; }
    // Stores them under a new round number in one transaction and forgets them; nothing happens
    // when there are none. On failure the session is rolled back, the answers are kept for
    // another try and database::StoreError says so.
    void save(database::Session& session);
    // Forgets the answers not stored.
    void discard() { answers_.clear(); }

private:
    std::string source_;
    std::int64_t language_;
    Clock clock_;
    std::vector<database::LetterAnswer> answers_;
    std::string asked_;  // of the answer before, wrong; empty after a right one
    std::int64_t attempt_ = 1;
};

// One letter's standing over the answers looked at.
struct Standing {
    std::string letter;
    int answers = 0;
    int right = 0;
    // Right answers over all, each weighted by how recent its round is; 0 to 1.
    double accuracy = 1.0;
    // What was typed for it when wrong, most often first (ties in text order).
    std::vector<std::pair<std::string, int>> typed_instead;
};

// The letters of `language` among `newest_first`, worst first (lowest accuracy, then more
// answers, then text order).
std::vector<Standing> standings(std::span<const database::LetterAnswer> newest_first,
                                std::int64_t language);

// The hard letters view: a heading, then for Arabic and for English a line for each letter
// answered, worst first; ends in one line break.
std::string hard_letters_report(std::span<const database::LetterAnswer> newest_first);

// How much more often than a letter never tried `letter` is asked: recent errors raise it, a run
// of right answers since the last error lets it fade.
double letter_weight(std::string_view letter, std::span<const database::LetterAnswer> newest_first);

// The next letter of `pool` to ask, drawn by weight; never `previous` while another letter is
// there. The empty text for an empty pool.
std::string next_letter(std::span<const std::string> pool,
                        std::span<const database::LetterAnswer> newest_first,
                        std::string_view previous, std::mt19937& generator);

// Said when a drill is left: how many answers, how many right.
std::string drill_summary(int answers, int right);

}  // namespace zerbavo::letter_practice
