/*
 * Steps through a fixed list of letter clips, one at a time. ask_item voices the letter that item
 * points to, answer compares the typed text with that same letter, and next moves the index on
 * after a right answer. The list needs at least one pair, since both index it unchecked.
 */
#include "core/instruction/assessment.h"

#include "core/round.h"
#include "core/screen_reader.h"
#include "core/sound.h"

namespace zerbavo::instruction {

namespace {
constexpr const char* CORRECT_CLIP = "sounds\\correct.wav";
constexpr const char* ERROR_CLIP = "sounds\\error.wav";
}  // namespace

Assessment::Assessment(std::string title, const std::string& question_file,
                       const std::vector<std::pair<std::string, std::string>>& pairs, int level)
    : title(std::move(title)),
      level(level),
      question("tutorials\\level_" + std::to_string(level) + "\\" + question_file) {
    for (const auto& [file, answer] : pairs)
        items.push_back({"tutorials\\characters\\arabic\\" + file, answer});
}

void Assessment::ask_main() const { sound::play(question); }

void Assessment::ask_item(bool wait) const {
    const AssessmentItem& current = items[item];
    // A letter that cannot sound is said by the screen reader, so no question is silent.
    if (!sound::playable(current.item)) {
        if (wait) sound::stop_waiting();
        screen_reader::speak(current.answer);
        return;
    }
    if (wait)
        sound::play_wait(current.item);
    else
        sound::play(current.item, false);
}

void Assessment::next() {
    // With three items the index goes 0, 1, 2; the next call sets done and returns it to 0, so
    // items[item] stays in range.
    if (++item < static_cast<int>(items.size())) return;
    done = true;
    item = 0;
}

bool Assessment::answer(std::string_view value) {
    if (round::matches(items[item].answer, value, round::Comparison::exact)) {
        sound::play(CORRECT_CLIP, true);
        next();
        // After the last letter the index is back at 0, so without this check the first letter
        // would be asked again.
        if (!done) ask_item(true);
        return true;
    }
    sound::play(ERROR_CLIP);
    ask_item(true);
    return false;
}

}  // namespace zerbavo::instruction
