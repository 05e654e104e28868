// Real key events through the X server with the Arabic (101) keyboard layout: the letters reach
// the guide's answer field and the explorer as the characters they are, and keys that have a
// clip are named whatever the layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <wx/app.h>
#include <wx/weakref.h>

#include "core/tutorials/lessons.h"
#include "gui/text.h"
#include "gui/tutorials.h"
#include "tutorials_world.h"

namespace zerbavo::test {
namespace {

using Heard = std::vector<std::string>;

// The letters of the left hand's assessment, by the keysyms the Arabic layout gives their keys
// (A, S, D, F of a US keyboard).
struct Letter {
    const char* keysym;
    const char* text;
};
const Letter SHEEN{"Arabic_sheen", "ش"}, SEEN{"Arabic_seen", "س"}, YEH{"Arabic_yeh", "ي"},
    BEH{"Arabic_beh", "ب"};

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

class ArabicKeyboard : public ::testing::Test {
protected:
    ArabicKeyboard() {
        layout_set = run("setxkbmap -layout ara");
        menu = tutorial.open_tutorials_menu();
        tutorial.frame->Raise();
        pump(300);
        world.listen();
    }
    ~ArabicKeyboard() override { run("setxkbmap -layout us"); }

    // Presses the key through the X server, as the keyboard would; xdotool finds the key that
    // gives the keysym in the layout now set.
    static void press(const std::string& keysym) {
        ASSERT_TRUE(run("xdotool key --delay 20 " + keysym));
        pump(150);
    }

    TutorialWorld tutorial;
    World& world = tutorial.world;
    gui::TutorialsPage* menu = nullptr;
    bool layout_set = false;
};

TEST_F(ArabicKeyboard, LettersTypedOnTheArabicLayoutAnswerTheGuide) {
    ASSERT_TRUE(layout_set);
    wxWeakRef<gui::Lesson> page = &tutorial.frame->open<gui::Lesson>(10 - 1);
    for (int i = 0; i < 3; ++i) press("Return");
    ASSERT_TRUE(page->typing()) << "Enter on the Arabic layout walks the lesson";
    ASSERT_EQ(wxWindow::FindFocus(), page->txt);

    world.listen();
    press(SHEEN.keysym);  // wrong: the first letter is ب
    const auto& test = std::get<tutorials::Assessment>(*page->lesson);
    EXPECT_EQ(test.item, 0);
    for (const Letter& letter : {BEH, YEH, SEEN, SHEEN, SHEEN, SEEN, YEH, BEH}) {
        ASSERT_EQ(test.items[test.item].answer, letter.text);
        press(letter.keysym);
    }
    EXPECT_FALSE(page->typing()) << "every letter arrived as itself";
    EXPECT_EQ(gui::to_utf8(page->title_text->GetLabel()), "الجهة اليمنى من صف الارتكاز");
    const Heard heard = world.heard(100);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "sounds/error.wav");
    press("Escape");
}

TEST_F(ArabicKeyboard, TheExplorerNamesKeysAndCharactersOnTheArabicLayout) {
    ASSERT_TRUE(layout_set);
    for (const char* clip : {"tutorials/keys/340.wav", "tutorials/keys/27.wav",
                             "tutorials/keys/306.wav", "tutorials/characters/arabic/ش.wav"})
        world.add_clip(clip, TUTORIAL_CLIP_MS);
    wxWeakRef<gui::KeyboardHelp> page = tutorial.open_explorer();
    ASSERT_NE(page, nullptr);
    pump(150);
    world.listen();
    press("F1");
    press("Shift_L");
    press(SHEEN.keysym);
    EXPECT_EQ(world.heard(100), (Heard{"tutorials/keys/340.wav", "tutorials/keys/306.wav",
                                       "tutorials/characters/arabic/ش.wav"}));
    for (int i = 0; i < 5; ++i) press("Escape");
    EXPECT_TRUE(!page || wxTheApp->IsScheduledForDestruction(page.get()));
    EXPECT_TRUE(menu->IsShown());
}

// The X server repeats a key held down; every repeat is one more Escape.
TEST_F(ArabicKeyboard, HoldingEscapeDownLeavesTheExplorer) {
    world.add_clip("tutorials/keys/27.wav", TUTORIAL_CLIP_MS);
    wxWeakRef<gui::KeyboardHelp> page = tutorial.open_explorer();
    ASSERT_NE(page, nullptr);
    pump(150);
    world.listen();
    ASSERT_TRUE(run("xdotool keydown Escape"));
    pump(1300);  // the server's usual delay of 660 ms, then 25 repeats a second
    ASSERT_TRUE(run("xdotool keyup Escape"));
    pump(100);
    // Repeats past the fifth go on to the menus, as further presses would.
    EXPECT_TRUE(!page || wxTheApp->IsScheduledForDestruction(page.get()));
    EXPECT_NE(tutorial.frame->main_menu(), nullptr);
    // Escape named, then the way back, then the menus' own clips.
    const Heard heard = world.heard(100);
    const auto back = std::find(heard.begin(), heard.end(), "sounds/tutorials.wav");
    ASSERT_NE(back, heard.end());
    EXPECT_NE(back, heard.begin());
    EXPECT_TRUE(std::all_of(heard.begin(), back, [](const std::string& clip) {
        return clip == "tutorials/keys/27.wav";
    }));
}

}  // namespace
}  // namespace zerbavo::test
