/*
 * Builds the guide's ordered list of units and moves through the clips of a lesson. A Lesson keeps
 * its position in part: teach plays that part, and next either advances and plays or marks the
 * lesson done. Lesson and Assessment share no base class; the functions on Unit rely on both
 * having members called title and done.
 */
#include "core/tutorials/lessons.h"

#include "core/text.h"
#include "core/voice.h"

namespace zerbavo::tutorials {

namespace {

// Ends in a separator, so a file name can be appended directly.
std::string level_folder(int level) { return "tutorials\\level_" + std::to_string(level) + "\\"; }

}  // namespace

// Titles and items as the guide speaks and shows them; "center row.wav" keeps its space.
std::vector<Unit> make_lessons() {
    const std::string ask = "اكتب الحرف الذي تسمعه";
    // Each letter serves as both clip name and expected answer: "ب" gives the pair ("ب.wav", "ب").
    const auto letters = [](std::initializer_list<const char*> answers) {
        std::vector<std::pair<std::string, std::string>> items;
        for (const char* answer : answers) items.emplace_back(text::clip_file_name(answer), answer);
        return items;
    };
    std::vector<Unit> units;
    // One slot for each unit added below.
    units.reserve(20);
    units.emplace_back(Lesson("الترحيب", {"introduction.wav", "description.wav"}, 0));
    units.emplace_back(Lesson("المستوى الأول: وصف عام للوحة المفاتيح", "description.wav", 1));
    units.emplace_back(Lesson("الصف الأول", "row1.wav", 1));
    units.emplace_back(Lesson("الصف الثاني", "row2.wav", 1));
    units.emplace_back(Lesson("الصف الثالث", "row3.wav", 1));
    units.emplace_back(Lesson("الصف الرابع", "row4.wav", 1));
    units.emplace_back(Lesson("الصف الخامس", "row5.wav", 1));
    units.emplace_back(Lesson("الصف السادس", "row6.wav", 1));
    // The level number selects the folder, so this "description.wav" is level_2's, a different
    // path from the one in the first level.
    units.emplace_back(
        Lesson("المستوى الثاني: صف الارتكاز", {"description.wav", "center row.wav"}, 2));
    units.emplace_back(
        Lesson("الجهة اليسرى من صف الارتكاز", {"left1.wav", "left2.wav", "left3.wav"}, 2));
    // Letters may repeat, even side by side as "ش" does here, because an assessment tracks its
    // position and not the letter.
    units.emplace_back(
        Assessment(ask, "question1.wav", letters({"ب", "ي", "س", "ش", "ش", "س", "ي", "ب"}), 2));
    units.emplace_back(
        Lesson("الجهة اليمنى من صف الارتكاز", {"right1.wav", "right2.wav", "right3.wav"}, 2));
    units.emplace_back(
        Assessment(ask, "question1.wav", letters({"ت", "ن", "م", "ك", "ك", "م", "ن", "ت"}), 2));
    units.emplace_back(Lesson("الحروف الزائدة", "extras.wav", 2));
    units.emplace_back(Assessment(ask, "question1.wav", letters({"ا", "ل", "ط"}), 2));
    units.emplace_back(Lesson("المستوى الثالث: الحروف الواقعة أعلى صف الارتكاز",
                              {"description.wav", "top.wav"}, 3));
    units.emplace_back(Assessment(ask, "question1.wav", letters({"ع", "ق"}), 3));
    units.emplace_back(Lesson("المستوى الرابع: الحروف الواقعة أسفل صف الارتكاز", "down.wav", 4));
    // Its question is level 3's, although the lesson before it is level 4.
    units.emplace_back(Assessment(ask, "question1.wav", letters({"و", "ر"}), 3));
    units.emplace_back(Lesson("النهاية", "end.wav", 4));
    return units;
}

Lesson::Lesson(std::string title, std::vector<std::string> files, int level)
    : title(std::move(title)), level(level) {
    for (const std::string& file : files) material.push_back(level_folder(level) + file);
}

// Lets a lesson with a single clip be written without braces.
Lesson::Lesson(std::string title, const char* file, int level)
    : Lesson(std::move(title), std::vector<std::string>{std::string(file)}, level) {}

void Lesson::teach(bool stop, bool wait) const {
    // Needs a lesson with at least one clip; next() keeps part in range. When wait is set, stop
    // has no effect.
    const std::string& clip = material[part];
    if (wait)
        voice::output().play_wait(clip);
    else
        voice::output().play(clip, stop);
}

void Lesson::next() {
    // With three clips, part goes 0, 1, 2; the third call plays nothing, sets done and returns
    // part to 0, so a later teach() starts from the first clip.
    if (part + 1 < static_cast<int>(material.size())) {
        ++part;
        teach();
        return;
    }
    done = true;
    part = 0;
}

const std::string& title_of(const Unit& unit) {
    // The spelled-out return type matters: a deduced one would copy the title, and the function
    // would return a reference to a dead temporary. The result refers into the unit and lives no
    // longer than it does.
    return std::visit([](const auto& u) -> const std::string& { return u.title; }, unit);
}

void reset(Unit& unit) {
    // The position has a different name in each type, so it is reset by type; done is common to
    // both and is cleared by one generic visit.
    if (auto* lesson = std::get_if<Lesson>(&unit))
        lesson->part = 0;
    else
        std::get<Assessment>(unit).item = 0;
    std::visit([](auto& u) { u.done = false; }, unit);
}

}  // namespace zerbavo::tutorials
