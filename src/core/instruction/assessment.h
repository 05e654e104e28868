#pragma once
// An assessment of the guide: a question, then letters heard one at a time and typed back.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zerbavo::instruction {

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

}  // namespace zerbavo::instruction
