// Closing the window (close box, Alt+F4, Ctrl+W) leaves every open page the way Escape does:
// what the guide or the drill judged is stored, and the sub-menu is taken off before the end.

#include <memory>
#include <variant>

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/timer.h>

#include "arena_world.h"
#include "core/database/database.h"
#include "core/tutorials/lessons.h"
#include "gui/challenges.h"
#include "gui/hard_letters_drill.h"
#include "gui/main_gui.h"
#include "gui/text.h"
#include "gui/tutorials.h"
#include "tutorials_world.h"

namespace zerbavo::test {
namespace {

// What is on top when the window closes. With submenu, the challenges menu is open but nothing in
// it has been chosen, so no letter has been judged.
enum class Place { guide, drill, submenu };
enum class Way { escape, close_box, exit_item };

struct ClosingCase {
    const char* name;
    Place place;
    Way way;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case prints its name instead of
// the raw bytes of the struct.
void PrintTo(const ClosingCase& c, std::ostream* out) { *out << c.name; }

// Runs the main loop until the window's close ends it.
void close_window(gui::MainWindow& frame, Way way) {
    bool timed_out = false;
    // Queued rather than called here, so the close happens while the main loop below is running
    // and has a loop to end.
    frame.CallAfter([&frame, way] {
        if (way == Way::close_box) {
            frame.Close();  // what the close box and Alt+F4 send
            return;
        }
        // The item Ctrl+W is the accelerator of.
        const int exit =
            frame.GetMenuBar()->FindMenuItem(gui::to_wx("القائمة الرئيسية"), gui::to_wx("خروج"));
        // The event goes straight to the window, so the menu item's handler runs without a real
        // key press or keyboard focus.
        wxCommandEvent chosen(wxEVT_MENU, exit);
        frame.ProcessWindowEvent(chosen);
    });
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        timed_out = true;
        wxTheApp->ExitMainLoop();
    });
    // One shot after five seconds: if the close never ends the loop, the guard does, and the test
    // fails instead of hanging.
    guard.StartOnce(5000);
    wxTheApp->MainLoop();
    guard.Stop();
    EXPECT_FALSE(timed_out);
}

class Closing : public ::testing::TestWithParam<ClosingCase> {
protected:
    // The open page's world: the curriculum for the guide, the arena for the rest.
    gui::MainWindow& open_place(Place place) {
        if (place == Place::guide) {
            auto& tutorial =
                worlds.emplace<std::unique_ptr<TutorialWorld>>(std::make_unique<TutorialWorld>());
            tutorial->open_tutorials_menu();
            gui::Lesson& page = tutorial->frame->open<gui::Lesson>(10);  // an assessment
            EXPECT_TRUE(page.typing());
            // A wrong letter, then the one asked.
            TutorialWorld::type("ي");
            pump(50);
            const auto& test = std::get<tutorials::Assessment>(*page.lesson);
            // The answer is looked up after the wrong letter has been handled, so it matches
            // whichever item is current by then.
            TutorialWorld::type(test.items[test.item].answer);
            pump(50);
            return *tutorial->frame;
        }
        auto& arena = worlds.emplace<std::unique_ptr<ArenaWorld>>(std::make_unique<ArenaWorld>());
        arena->world.add_clip("tutorials/challenges/drill.wav", 60);
        auto* menu = dynamic_cast<gui::ChallengesPage*>(arena->open_challenges_menu());
        if (place == Place::drill) {
            menu->optionsList->SetSelection(2);
            menu->selected();
            pump(50);
            auto* drill = shown_page<gui::HardLettersDrillPage>(arena->frame);
            // A function that returns a reference cannot use ASSERT_ macros, so the failure is
            // recorded and the frame returned by hand.
            if (!drill) {
                ADD_FAILURE() << "the drill did not open";
                return *arena->frame;
            }
            send_key(drill->language_list, WXK_RETURN);
            const std::string asked = drill->letter();
            // The wrong letter must differ from the one asked: if ب is asked, ت is sent, otherwise
            // ب. The asked letter was copied beforehand, so the second send is still the right
            // answer to it.
            send_text(drill->txt, asked == "ب" ? "ت" : "ب");
            send_text(drill->txt, asked);
        }
        return *arena->frame;
    }

    // Keeps the world alive after open_place returns, since the test goes on using a reference to
    // its frame. The monostate lets the fixture start with neither world built.
    std::variant<std::monostate, std::unique_ptr<TutorialWorld>, std::unique_ptr<ArenaWorld>>
        worlds;
};

TEST_P(Closing, StoresWhatEscapeStores) {
    const ClosingCase& c = GetParam();
    gui::MainWindow& frame = open_place(c.place);
    ASSERT_NE(&frame.top(), frame.main_menu());
    if (c.way == Way::escape) {
        // The top page is read again after each Escape, so the loop does not need to know how many
        // pages are stacked.
        for (wxWindow* page = &frame.top(); page != frame.main_menu(); page = &frame.top()) {
            send_key(wxWindow::FindFocus(), WXK_ESCAPE);
            pump(20);
        }
    } else {
        close_window(frame, c.way);
    }
    pump(50);

    EXPECT_EQ(&frame.top(), frame.main_menu()) << "every page left";
    EXPECT_EQ(frame.submenu(), nullptr);
    const auto answers = frame.services().session.select_letter_answers();
    // Opening a menu judges nothing, so leaving it must store nothing.
    if (c.place == Place::submenu) {
        EXPECT_TRUE(answers.empty());
        return;
    }
    // Asserted, not expected, because the lines below index both answers. The wrong letter was
    // typed first, so it is at index 1.
    ASSERT_EQ(answers.size(), 2u);
    const char* source = c.place == Place::guide ? "guide" : "drill";
    EXPECT_EQ(answers[0].source, source);
    EXPECT_TRUE(answers[0].correct);  // newest first
    EXPECT_FALSE(answers[1].correct);
}

// All nine pairings of three places and three ways. The last argument turns each name into the
// test's suffix, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Closing, Closing,
    testing::Values(ClosingCase{"GuideEscape", Place::guide, Way::escape},
                    ClosingCase{"GuideCloseBox", Place::guide, Way::close_box},
                    ClosingCase{"GuideCtrlW", Place::guide, Way::exit_item},
                    ClosingCase{"DrillEscape", Place::drill, Way::escape},
                    ClosingCase{"DrillCloseBox", Place::drill, Way::close_box},
                    ClosingCase{"DrillCtrlW", Place::drill, Way::exit_item},
                    ClosingCase{"SubMenuEscape", Place::submenu, Way::escape},
                    ClosingCase{"SubMenuCloseBox", Place::submenu, Way::close_box},
                    ClosingCase{"SubMenuCtrlW", Place::submenu, Way::exit_item}),
    [](const testing::TestParamInfo<ClosingCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zerbavo::test
