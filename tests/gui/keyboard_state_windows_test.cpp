// The keyboard's state on Windows: the layout of the foreground window's thread, switched as
// the language bar does, and the toggle of Caps Lock.

#ifdef _WIN32

#include <gtest/gtest.h>

// The test worlds bring the HTTPS test server, whose winsock2.h must come before windows.h.
#include <winsock2.h>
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

class KeyboardStateWindows : public ::testing::Test {
protected:
    KeyboardStateWindows() {
        arena.services->keyboard_reader = platform::keyboard_state;
        arena.frame->Raise();
        pump(100);
    }
    ~KeyboardStateWindows() override { ActivateKeyboardLayout(before, 0); }

    ArenaWorld arena;
    const HKL before = GetKeyboardLayout(0);
    const HKL english = LoadKeyboardLayoutW(L"00000409", KLF_ACTIVATE);
};

TEST_F(KeyboardStateWindows, TheUSLayoutBeforeArabicLettersAndCapsLock) {
    ASSERT_TRUE(english);
    ActivateKeyboardLayout(english, 0);
    pump(50);
    auto state = platform::keyboard_state();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->script, Script::latin);
    EXPECT_EQ(state->name, "en-US");
    EXPECT_EQ(gui::tell_keyboard_state(*arena.services, 0),
              "لوحة المفاتيح الآن بالإنجليزية. اضغط Alt مع Shift للتبديل إلى العربية.");
    EXPECT_EQ(gui::tell_keyboard_state(*arena.services, 1), "");

    const bool caps_before = state->caps_lock;
    press_caps_lock();
    EXPECT_NE(platform::keyboard_state()->caps_lock, caps_before);
    press_caps_lock();
    EXPECT_EQ(platform::keyboard_state()->caps_lock, caps_before);
}

TEST_F(KeyboardStateWindows, TheArabicLayoutOfTheWindowInFront) {
    // Switched as the language bar does; the layout read is that of the foreground window's
    // thread, this window's once in front.
    const HKL arabic = LoadKeyboardLayoutW(L"00000401", KLF_ACTIVATE);
    if (arabic) ActivateKeyboardLayout(arabic, 0);
    SetForegroundWindow(static_cast<HWND>(arena.frame->GetHWND()));
    pump(50);
    if (GetWindowThreadProcessId(GetForegroundWindow(), nullptr) != GetCurrentThreadId())
        GTEST_SKIP() << "this window cannot be brought to the front here";
    // Wine hands out the layout of its X keyboard whatever is asked for.
    if (!arabic || arabic == english || GetKeyboardLayout(0) != arabic)
        GTEST_SKIP() << "the Arabic layout cannot be made active here";
    const auto state = platform::keyboard_state();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->script, Script::arabic);
    EXPECT_EQ(state->name, "ar-SA");
    EXPECT_EQ(gui::tell_keyboard_state(*arena.services, 0), "");
    EXPECT_EQ(gui::tell_keyboard_state(*arena.services, 1),
              "لوحة المفاتيح الآن بالعربية. اضغط Alt مع Shift للتبديل إلى الإنجليزية.");
}

}  // namespace
}  // namespace zerbavo::test

#endif
