/*
 * Checks, as one table of expected texts, the Arabic notice that the keyboard is in the wrong
 * language for the exercise or that Caps Lock is on.
 */
#include "core/keyboard_notice.h"

#include <gtest/gtest.h>

namespace zerbavo::keyboard_notice {
namespace {

TEST(KeyboardNotice, SaysWhatTheKeyboardTypesAndHowToSwitch) {
    // Both begin with a space because they follow the sentence that names the current layout.
    const std::string to_arabic = " اضغط Alt مع Shift للتبديل إلى العربية.";
    const std::string to_english = " اضغط Alt مع Shift للتبديل إلى الإنجليزية.";
    const std::string caps = "مفتاح Caps Lock مفعّل، فستُكتب الحروف كبيرة. اضغطه مرة لإيقافه.";
    struct Case {
        int language;
        std::optional<KeyboardState> state;
        std::string said;
    };
    // Language 0 wants an Arabic keyboard and 1 an English one. With both troubles at once the
    // switch comes first and the Caps Lock sentence after it; an unknown state (nullopt) says
    // nothing.
    const Case cases[] = {
        {0, KeyboardState{Script::arabic, false}, ""},
        {0, KeyboardState{Script::arabic, true}, ""},  // Arabic letters ignore Caps Lock
        {0, KeyboardState{Script::latin, false}, "لوحة المفاتيح الآن بالإنجليزية." + to_arabic},
        {0, KeyboardState{Script::other, false}, "لوحة المفاتيح الآن ليست بالعربية." + to_arabic},
        {1, KeyboardState{Script::latin, false}, ""},
        {1, KeyboardState{Script::arabic, false}, "لوحة المفاتيح الآن بالعربية." + to_english},
        {1, KeyboardState{Script::other, false},
         "لوحة المفاتيح الآن ليست بالإنجليزية." + to_english},
        {1, KeyboardState{Script::latin, true}, caps},
        {1, KeyboardState{Script::arabic, true}, "لوحة المفاتيح الآن بالعربية." + to_english + " " + caps},
        {0, std::nullopt, ""},
        {1, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(notice(c.language, c.state), c.said);
    }
}

}  // namespace
}  // namespace zerbavo::keyboard_notice
