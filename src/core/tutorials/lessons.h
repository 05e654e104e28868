#pragma once
// The curriculum of the interactive guide: its lessons, and the fixed list of its twenty units.

#include <string>
#include <variant>
#include <vector>

#include "core/tutorials/assessment.h"

namespace zerbavo::tutorials {

// A unit of explanation clips, heard one after another.
class Lesson {
public:
    Lesson(std::string title, std::vector<std::string> material, int level);
    Lesson(std::string title, const char* material, int level);

    // The current part's clip: at once (cutting what plays when `stop`), or queued with `wait`.
    void teach(bool stop = true, bool wait = false) const;
    // The next part's clip at once; past the last part nothing plays and the lesson is done.
    void next();

    std::string title;
    int level;
    std::vector<std::string> material;  // resource paths, one per part
    int part = 0;
    bool done = false;
};

using Unit = std::variant<Lesson, Assessment>;

// The twenty units in order, each at its start. The run keeps one set, which the guide walks.
std::vector<Unit> make_lessons();

const std::string& title_of(const Unit& unit);
// Back to the unit's beginning: first part or item, not done.
void reset(Unit& unit);

}  // namespace zerbavo::tutorials
