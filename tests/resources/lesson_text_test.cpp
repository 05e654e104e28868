// What the lessons say about the keyboard, held against the Arabic (101) layout: the letters
// each row lesson names, in the order it names them, are the letters of that row's keys from
// left to right, and the home-row keys each finger rests on are the layout's.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The Arabic (101) layout's unshifted letters, row by row from the left; the B key types
// lam-alef, two characters.
const std::vector<std::string> ROW_3 = {"ض", "ص", "ث", "ق", "ف", "غ", "ع", "ه", "خ", "ح", "ج", "د"};
const std::vector<std::string> ROW_4 = {"ش", "س", "ي", "ب", "ل", "ا", "ت", "ن", "م", "ك", "ط"};
const std::vector<std::string> ROW_5 = {"ئ", "ء", "ؤ", "ر", "لا", "ى", "ة", "و", "ز", "ظ"};

// The spoken names of the letters, without their vowel marks.
const std::map<std::string, std::string> LETTER_NAMES = {
    {"ضاد", "ض"},           {"صاد", "ص"},        {"ثاء", "ث"},          {"قاف", "ق"},
    {"فاء", "ف"},           {"غين", "غ"},        {"عين", "ع"},          {"هاء", "ه"},
    {"خاء", "خ"},           {"حاء", "ح"},        {"جيم", "ج"},          {"دال", "د"},
    {"شين", "ش"},           {"سين", "س"},        {"ياء", "ي"},          {"باء", "ب"},
    {"لام", "ل"},           {"ألف", "ا"},        {"تاء", "ت"},          {"نون", "ن"},
    {"ميم", "م"},           {"كاف", "ك"},        {"طاء", "ط"},          {"راء", "ر"},
    {"همزة على نبرة", "ئ"}, {"همزة", "ء"},       {"همزة على واو", "ؤ"}, {"لام ألف", "لا"},
    {"ألف مقصورة", "ى"},    {"تاء مربوطة", "ة"}, {"واو", "و"},          {"زاي", "ز"},
    {"ظاء", "ظ"},
};

// The text with the Arabic vowel marks (U+064B to U+0652) taken out.
std::string without_marks(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == 0xD9 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x8B && next <= 0x92) {
                ++i;
                continue;
            }
        }
        plain += text[i];
    }
    return plain;
}

// The lines of a clip's text in the manifest, marks taken out.
std::vector<std::string> clip_lines(const std::string& clip) {
    std::ifstream manifest(RESOURCE_MANIFEST);
    std::vector<std::string> lines;
    std::string line;
    bool inside = false;
    while (std::getline(manifest, line)) {
        if (line.rfind(clip + " | ", 0) == 0) {
            inside = true;
            lines.push_back(without_marks(line.substr(line.rfind(" | ") + 3)));
        } else if (inside && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            lines.push_back(without_marks(line.substr(line.find_first_not_of(" \t"))));
        } else if (inside) {
            break;
        }
    }
    return lines;
}

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" .");
    const auto last = text.find_last_not_of(" .");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The letters listed after the line that says "from left to right:".
std::vector<std::string> listed_letters(const std::string& clip) {
    const std::vector<std::string> lines = clip_lines(clip);
    std::vector<std::string> letters;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].find("من اليسار إلى اليمين:") == std::string::npos) continue;
        const std::string& list = lines[i + 1];
        const std::string comma = "،";
        for (std::size_t from = 0; from <= list.size();) {
            std::size_t to = list.find(comma, from);
            if (to == std::string::npos) to = list.size();
            const std::string name = trimmed(list.substr(from, to - from));
            const auto letter = LETTER_NAMES.find(name);
            letters.push_back(letter == LETTER_NAMES.end() ? "?" + name : letter->second);
            from = to + comma.size();
        }
    }
    return letters;
}

TEST(LessonTexts, RowLessonsNameTheLettersOfTheirRowFromLeftToRight) {
    EXPECT_EQ(listed_letters("tutorials/level_1/row3.wav"), ROW_3);
    EXPECT_EQ(listed_letters("tutorials/level_1/row4.wav"), ROW_4);
    EXPECT_EQ(listed_letters("tutorials/level_1/row5.wav"), ROW_5);
}

// The name of a letter as the lessons say it, with the article.
std::string spoken_name(const std::string& letter) {
    for (const auto& [name, named] : LETTER_NAMES)
        if (named == letter && name.find(' ') == std::string::npos) return "ال" + name;
    return "?";
}

TEST(LessonTexts, EachFingerRestsOnItsHomeRowKey) {
    // The index fingers rest on the keys with the bumps (F and J), the other fingers on the keys
    // beside them, outwards.
    struct Case {
        const char* clip;
        std::vector<std::pair<std::string, std::string>> fingers;  // finger, letter
    };
    const Case cases[] = {
        {"tutorials/level_2/left1.wav",
         {{"الخنصر", ROW_4[0]},
          {"البنصر", ROW_4[1]},
          {"الوسطى", ROW_4[2]},
          {"سبابتك اليسرى", ROW_4[3]}}},
        {"tutorials/level_2/right1.wav",
         {{"سبابتك اليمنى", ROW_4[6]},
          {"الوسطى", ROW_4[7]},
          {"البنصر", ROW_4[8]},
          {"الخنصر", ROW_4[9]}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        std::string text;
        for (const std::string& line : clip_lines(c.clip)) text += line + "\n";
        for (const auto& [finger, letter] : c.fingers) {
            const auto at = text.find(finger);
            ASSERT_NE(at, std::string::npos) << finger;
            const std::string rest = text.substr(at, text.find('\n', at) - at);
            EXPECT_NE(rest.find("على " + spoken_name(letter)), std::string::npos) << rest;
        }
    }
}

}  // namespace
