/*
 * Plays an assessment's clips and judges what is typed, with AssessmentItems presenting the
 * Assessment as exercise content. The adapter holds only a reference, so position and completion
 * live in the Assessment alone. Each answer yields one list of cues: the verdict sound, then the
 * letter to type next, if there is one.
 */
#include "core/tutorials/assessment.h"

#include "core/voice.h"
#include "core/voicing.h"

namespace zerbavo::tutorials {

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

void Assessment::ask_main() const { voice::output().play(question, true); }

void Assessment::ask_item(bool wait) const { exercise::voice(item_cue(wait)); }

exercise::Cue Assessment::item_cue(bool queued) const {
    // Needs at least one item; next() keeps the index in range.
    const AssessmentItem& current = items[item];
    return exercise::Cue{
        .clip = current.item, .text = current.answer, .queued = queued, .asks = true};
}

void Assessment::next() {
    // With three items the index goes 0, 1, 2; the third call sets done and returns it to 0, which
    // is still a valid index.
    if (++item < static_cast<int>(items.size())) return;
    done = true;
    item = 0;
}

bool Assessment::answer(std::string_view value) {
    AssessmentItems items(*this);
    // Judged before any cues are built, because on_right moves on to the next item.
    const bool right = exercise::matches(items.item(), value, exercise::Comparison::exact);
    exercise::voice(right ? items.on_right() : items.on_wrong());
    return right;
}

std::string AssessmentItems::item() const { return assessment_.items[assessment_.item].answer; }

std::vector<exercise::Cue> AssessmentItems::ask(bool queued) const {
    return {assessment_.item_cue(queued)};
}

std::vector<exercise::Cue> AssessmentItems::on_right() {
    std::vector<exercise::Cue> cues{exercise::Cue{.clip = CORRECT_CLIP}};
    assessment_.next();
    // After the last letter the index is back at 0, so without this test the first letter would be
    // asked again.
    if (!assessment_.done)
        for (auto& cue : ask(true)) cues.push_back(std::move(cue));
    return cues;
}

std::vector<exercise::Cue> AssessmentItems::on_wrong() {
    auto cues = ask(true);
    cues.insert(cues.begin(), exercise::Cue{.clip = ERROR_CLIP});
    return cues;
}

}  // namespace zerbavo::tutorials
