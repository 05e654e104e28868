#pragma once
// An assessment of the guide: a question, then letters heard one at a time and typed back.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/exercise.h"

namespace zerbavo::tutorials {

struct AssessmentItem {
    std::string item;    // resource path of the letter's clip
    std::string answer;  // what must be typed
};

class Assessment {
public:
    // `items` are (clip file name, answer) pairs, in the order they are asked.
    Assessment(std::string title, const std::string& question_file,
               const std::vector<std::pair<std::string, std::string>>& items, int level);

    void ask_main() const;
    // The current letter, queued behind what plays or (without `wait`) at once.
    void ask_item(bool wait = true) const;
    void next();
    // The current letter heard: its clip, said when the clip cannot be heard.
    exercise::Cue item_cue(bool queued) const;
    // Judges one typed text; the sounds of the verdict, then the letter to type next. True when
    // it was right.
    bool answer(std::string_view value);

    std::string title;
    int level;
    std::string question;  // resource path
    std::vector<AssessmentItem> items;
    int item = 0;
    bool done = false;
};

// An assessment's letters as an exercise's content: each heard (said when its clip cannot be
// heard) until it is typed exactly; a wrong answer has it heard again.
class AssessmentItems : public exercise::Content {
public:
    explicit AssessmentItems(Assessment& assessment) : assessment_(assessment) {}

    bool has_item() const override { return !assessment_.done; }
    std::string item() const override;
    std::vector<exercise::Cue> ask(bool queued) const override;
    std::vector<exercise::Cue> on_right() override;
    std::vector<exercise::Cue> on_wrong() override;
    bool finished() const override { return assessment_.done; }

private:
    Assessment& assessment_;
};

}  // namespace zerbavo::tutorials
