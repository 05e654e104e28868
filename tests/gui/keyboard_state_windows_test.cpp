// The keyboard's state on Windows: the layout of the foreground window's thread, switched as
// the language bar does, and the toggle of Caps Lock.

#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include "arena_world.h"
#include "gui/keyboard_check.h"
#include "gui/main_gui.h"
#include "platform/gui/keyboard.h"

namespace zerbavo::test {
namespace {

using Script = platform::KeyboardState::Script;

void press_caps_lock() {
    keybd_event(VK_CAPITAL, 0x3a, 0, 0);
    keybd_event(VK_CAPITAL, 0x3a, KEYEVENTF_KEYUP, 0);
    pump(150);
}

TEST(KeyboardStateWindows, TheForegroundLayoutAndCapsLock) {
    ArenaWorld arena;
    gui::set_keyboard_reader({});
    arena.frame->Raise();
    pump(100);
    const HKL before = GetKeyboardLayout(0);
    const HKL arabic = LoadKeyboardLayoutW(L"00000401", KLF_ACTIVATE);
    const HKL english = LoadKeyboardLayoutW(L"00000409", KLF_ACTIVATE);
    if (!arabic || !english) GTEST_SKIP() << "the system has no Arabic or no US layout";

    ActivateKeyboardLayout(arabic, 0);
    pump(50);
    auto state = platform::keyboard_state();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->script, Script::arabic);
    EXPECT_EQ(state->name, "ar-SA");
    EXPECT_EQ(gui::tell_keyboard_state(0), "");
    EXPECT_EQ(gui::tell_keyboard_state(1),
              "لوحة المفاتيح الآن بالعربية. اضغط Alt مع Shift للتبديل إلى الإنجليزية.");

    ActivateKeyboardLayout(english, 0);
    pump(50);
    state = platform::keyboard_state();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->script, Script::latin);
    EXPECT_EQ(gui::tell_keyboard_state(0),
              "لوحة المفاتيح الآن بالإنجليزية. اضغط Alt مع Shift للتبديل إلى العربية.");

    const bool caps_before = state->caps_lock;
    press_caps_lock();
    EXPECT_NE(platform::keyboard_state()->caps_lock, caps_before);
    press_caps_lock();
    EXPECT_EQ(platform::keyboard_state()->caps_lock, caps_before);
    ActivateKeyboardLayout(before, 0);
}

}  // namespace
}  // namespace zerbavo::test

#endif
