// The keyboard's state told before typing, read from the X server as the learner left it: two
// layouts, the group switched (xdotool keeps its own group while it types, so the switch is
// locked here as a desktop's switcher does), layouts changed with setxkbmap, and Caps Lock.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <X11/XKBlib.h>
#include <gdk/gdkx.h>

#include "arena_world.h"
#include "gui/challenge_page.h"
#include "gui/hard_letters_drill.h"
#include "gui/keyboard_check.h"
#include "gui/main_gui.h"
#include "platform/gui/keyboard.h"

namespace zerbavo::test {
namespace {

using ::testing::Contains;
using Script = platform::KeyboardState::Script;

const std::string ENGLISH_NOW =
    "لوحة المفاتيح الآن بالإنجليزية. اضغط Alt مع Shift للتبديل إلى العربية.";
const std::string ARABIC_NOW = "لوحة المفاتيح الآن بالعربية. اضغط Alt مع Shift للتبديل إلى الإنجليزية.";
const std::string CAPS = "مفتاح Caps Lock مفعّل، فستُكتب الحروف كبيرة. اضغطه مرة لإيقافه.";

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

class KeyboardState : public ::testing::Test {
protected:
    KeyboardState() {
        // US first, Arabic second, Alt+Shift between them: as on many a learner's machine.
        // The X server's own, which these tests set.
        arena.services->keyboard_reader = platform::keyboard_state;
        layouts_set = run("setxkbmap -layout us,ara -option '' -option grp:alt_shift_toggle");
        // A locked group outlives a new layout list.
        lock_group(0);
    }
    ~KeyboardState() override {
        if (const auto state = platform::keyboard_state(); state && state->caps_lock)
            press("Caps_Lock");
        lock_group(0);
        run("setxkbmap -layout us -option ''");
    }
    static void press(const std::string& keys) {
        EXPECT_TRUE(run("xdotool key --delay 30 " + keys));
        pump(150);
    }
    static void lock_group(unsigned group) {
        Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        XkbLockGroup(display, XkbUseCoreKbd, group);
        XSync(display, False);
        pump(50);
    }
    static Script script() {
        const auto state = platform::keyboard_state();
        return state ? state->script : Script::other;
    }

    ArenaWorld arena;
    bool layouts_set = false;
};

TEST_F(KeyboardState, ReadsTheGroupItsNameAndCapsLockAsTheyChange) {
    ASSERT_TRUE(layouts_set);
    auto state = platform::keyboard_state();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->script, Script::latin);
    EXPECT_EQ(state->name, "English (US)");
    EXPECT_FALSE(state->caps_lock);
    EXPECT_EQ(gui::tell_keyboard_state(*arena.services, 1), "");
    EXPECT_EQ(gui::tell_keyboard_state(*arena.services, 0), ENGLISH_NOW);

    lock_group(1);
    state = platform::keyboard_state();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->script, Script::arabic);
    EXPECT_EQ(state->name, "Arabic");
    EXPECT_EQ(gui::tell_keyboard_state(*arena.services, 0), "");
    EXPECT_EQ(gui::tell_keyboard_state(*arena.services, 1), ARABIC_NOW);

    press("Caps_Lock");
    EXPECT_TRUE(platform::keyboard_state()->caps_lock);
    EXPECT_EQ(gui::tell_keyboard_state(*arena.services, 0), "");  // Arabic letters ignore it
    lock_group(0);
    EXPECT_EQ(script(), Script::latin);
    EXPECT_EQ(gui::tell_keyboard_state(*arena.services, 1), CAPS);
    EXPECT_EQ(*arena.spoken, (std::vector<std::string>{ENGLISH_NOW, ARABIC_NOW, CAPS}));

    // Arabic alone, then Arabic first: what the group now locked types is what counts.
    ASSERT_TRUE(run("setxkbmap -layout ara"));
    EXPECT_EQ(script(), Script::arabic);
    ASSERT_TRUE(run("setxkbmap -layout ara,us"));
    lock_group(1);
    EXPECT_EQ(script(), Script::latin);
}

TEST_F(KeyboardState, TheDrillAndTheRoundsSayItAsTheyStart) {
    ASSERT_TRUE(layouts_set);
    // On the US group: an Arabic drill is told.
    auto* drill = &arena.frame->open<gui::HardLettersDrillPage>(1);
    drill->start(0);
    EXPECT_THAT(*arena.spoken, Contains(ENGLISH_NOW));
    drill->back();
    pump(50);

    // On the Arabic group: an English letters round and an English words round are told.
    lock_group(1);
    ASSERT_EQ(script(), Script::arabic);
    arena.spoken->clear();
    auto* letters = &arena.frame->open<gui::ChallengePage>(std::nullopt, 3, 1);
    pump(20);
    letters->begin_challenge();
    EXPECT_EQ(*arena.spoken, std::vector<std::string>{ARABIC_NOW});
    letters->back();
    pump(50);
    arena.spoken->clear();
    auto* words = &arena.frame->open<gui::WordsChallengePage>(std::nullopt, 3, 1);
    pump(20);
    words->begin_challenge();
    EXPECT_THAT(*arena.spoken, Contains(ARABIC_NOW));
    words->back();
    pump(50);

    // An Arabic round on the Arabic group: nothing to say.
    arena.spoken->clear();
    auto* arabic = &arena.frame->open<gui::ChallengePage>(std::nullopt, 3, 0);
    pump(20);
    arabic->begin_challenge();
    EXPECT_THAT(*arena.spoken, ::testing::Not(Contains(ARABIC_NOW)));
    EXPECT_THAT(*arena.spoken, ::testing::Not(Contains(ENGLISH_NOW)));
    arabic->back();
    pump(50);
}

}  // namespace
}  // namespace zerbavo::test
