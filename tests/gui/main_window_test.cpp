#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "adapters/screen_reader.h"
#include "adapters/sound.h"
#include "arena_world.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/voice_over.h"
#include "gui/challenges.h"
#include "gui/dialogs.h"
#include "gui/main_gui.h"
#include "gui/text.h"
#include "gui/tutorials.h"
#include "gui_world.h"
#include "support/speech_recorder.h"

namespace zerbavo::gui {
namespace {

using test::World;
using Clips = std::vector<std::string>;

const std::string STARTUP = "sounds/startup.wav";
const std::string HOME_CLIP = "sounds/home.wav";
const std::string EXIT_CLIP = "sounds/exit.wav";
std::string voice(const std::string& menu, int item) {
    return "sounds/menus/" + menu + "/" + std::to_string(item) + ".wav";
}

// A main window over a fresh resource root; the start-up clips are over once it is built.
class MainWindowTest : public testing::Test {
protected:
    MainWindowTest() { world.listen(); }
    ~MainWindowTest() override {
        if (window) window->Destroy();
        test::pump(50);
    }

    void open(bool wait_for_startup = true) {
        window = new MainWindow(*services);
        window->Raise();
        if (wait_for_startup) {
            Clips startup{STARTUP};
            if (std::filesystem::exists(world.root / voice("home", 0)))
                startup.push_back(voice("home", 0));
            EXPECT_EQ(world.heard_until(startup), startup);
            world.listen();
        }
    }
    MenuPage* page(int key) {
        return dynamic_cast<MenuPage*>(key == 0 ? window->main_menu() : window->submenu());
    }
    MenuPage* main_menu() { return page(0); }
    void press(int key) { test::press(window, key); }
    // The window and the page that has the keyboard.
    MenuPage* focused_page() {
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (auto* menu = dynamic_cast<MenuPage*>(w)) return menu;
        return nullptr;
    }

    World world;
    // What a test's own services spoke; outlives them.
    std::vector<std::string> spoken;
    std::unique_ptr<Services> services = test::make_services();
    wxWeakRef<MainWindow> window;
};

// The run's results file is the one under the data folder, opened with the services.
TEST(Services, HoldTheResultsFileOfTheDataFolder) {
    World world;
    std::filesystem::create_directories(paths::data_path());
    Services services(paths::locations());
    EXPECT_EQ(services.session.file(), paths::data_path() / "zerbavo.db");
    EXPECT_TRUE(std::filesystem::exists(paths::data_path() / "zerbavo.db"));
}

TEST_F(MainWindowTest, WindowIsRightToLeftWithTitleMenuBarAndMainMenu) {
    open(false);
    EXPECT_EQ(window->GetTitle(), "zerbavo");
    EXPECT_EQ(window->GetLayoutDirection(), wxLayout_RightToLeft);
#ifdef __WXMSW__
    // A maximised Windows frame reaches past the screen by its border.
    EXPECT_TRUE(window->GetRect().Contains(wxRect(wxGetDisplaySize())));
#else
    EXPECT_EQ(window->GetRect(), wxRect(wxGetDisplaySize()));
#endif

    wxMenuBar* bar = window->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(to_utf8(bar->GetMenuLabelText(0)), "القائمة الرئيسية");
    EXPECT_EQ(to_utf8(bar->GetMenuLabelText(1)), "مساعدة");
    wxMenuItemList& first = bar->GetMenu(0)->GetMenuItems();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(to_utf8(first[0]->GetItemLabelText()), "التعليق الصوتي");
    ASSERT_TRUE(first[0]->IsSubMenu());
    wxMenuItemList& modes = first[0]->GetSubMenu()->GetMenuItems();
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(to_utf8(modes[0]->GetItemLabelText()), "تلقائي");
    EXPECT_EQ(to_utf8(modes[1]->GetItemLabelText()), "دائمًا");
    EXPECT_TRUE(modes[0]->IsRadio() && modes[0]->IsChecked());
    EXPECT_EQ(to_utf8(first[1]->GetItemLabel()), "خروج\tctrl+w");
    std::unique_ptr<wxAcceleratorEntry> exit_key(first[1]->GetAccel());
    ASSERT_TRUE(exit_key);
    EXPECT_EQ(exit_key->GetFlags(), wxACCEL_CTRL);
    EXPECT_EQ(exit_key->GetKeyCode(), 'W');
    wxMenuItemList& help = bar->GetMenu(1)->GetMenuItems();
    ASSERT_EQ(help.size(), 3u);
    EXPECT_EQ(to_utf8(help[0]->GetItemLabelText()), "تواصل مع المطور");
    ASSERT_TRUE(help[0]->IsSubMenu());
    wxMenuItemList& contact = help[0]->GetSubMenu()->GetMenuItems();
    ASSERT_EQ(contact.size(), 2u);
    EXPECT_EQ(to_utf8(contact[0]->GetItemLabelText()), "البريد الالكتروني");
    EXPECT_EQ(to_utf8(contact[1]->GetItemLabelText()), "Twitter");
    EXPECT_EQ(to_utf8(help[1]->GetItemLabelText()), "البحث عن تحديث");
    EXPECT_EQ(to_utf8(help[2]->GetItemLabelText()), "حول البرنامج");

    ASSERT_EQ(window->submenu(), nullptr);
    auto* menu = dynamic_cast<MainPanel*>(window->main_menu());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsShown());
    EXPECT_EQ(menu->optionsList->GetCount(), 4u);
    EXPECT_EQ(menu->optionsList->GetSelection(), 0);
    EXPECT_EQ(to_utf8(menu->optionsList->GetString(1)), "التحديات");
    // The list is as large as the display allows, and the page fills the window.
    EXPECT_GE(menu->optionsList->GetSize().x, menu_content_width());
    EXPECT_GE(menu->optionsList->GetSize().y, menu_list_height());
    EXPECT_EQ(menu->GetSize(), window->GetClientSize());
}

// While a screen reader runs, the automatic mode leaves the menus to it: the start-up clip
// plays, the voice-overs and arrival clips do not. F5 on the main menu and the menu bar switch
// the mode, which is stored, shown and said.
TEST_F(MainWindowTest, VoiceOverModeLeavesTheMenusToARunningReaderAndIsSwitched) {
    config::initialize();
    // Services of their own, heard by a recorder.
    services.reset();
    services = test::make_services(test::NOWHERE, {}, test::recording(&spoken));
    test::voice_over_state()->set_reader_running(true);
    struct Restore {
        ~Restore() {
            test::voice_over_state()->set_reader_running(false);
            test::voice_over_state()->set_mode(voice_over::Mode::automatic);
        }
    } restore;

    open(false);
    EXPECT_EQ(world.heard(1000), Clips{STARTUP});
    world.listen();
    press(WXK_DOWN);
    press(WXK_RETURN);  // the challenges menu
    press(WXK_DOWN);
    press(WXK_ESCAPE);  // back: no home clip, no voice-over behind it
    EXPECT_EQ(world.heard(500), Clips{});
    EXPECT_EQ(window->submenu(), nullptr);

    auto* menu = dynamic_cast<MainPanel*>(window->main_menu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(to_utf8(menu->voice_over_label->GetLabel()), "التعليق الصوتي: تلقائي");
    press(WXK_F5);
    EXPECT_EQ(test::voice_over_state()->mode(), voice_over::Mode::always);
    EXPECT_EQ(to_utf8(menu->voice_over_label->GetLabel()), "التعليق الصوتي: دائمًا");
    EXPECT_TRUE(window->voice_over_always->IsChecked());
    EXPECT_EQ(spoken, std::vector<std::string>{"التعليق الصوتي: دائمًا"});
    EXPECT_EQ(config::config_stored(voice_over::SETTING), "always");
    world.listen();
    press(WXK_DOWN);
    EXPECT_EQ(world.heard_until({voice("home", 2)}), Clips{voice("home", 2)});

    wxCommandEvent choose(wxEVT_MENU, window->voice_over_automatic->GetId());
    window->GetEventHandler()->ProcessEvent(choose);
    EXPECT_EQ(test::voice_over_state()->mode(), voice_over::Mode::automatic);
    EXPECT_TRUE(window->voice_over_automatic->IsChecked());
    EXPECT_EQ(config::config_stored(voice_over::SETTING), "auto");
    EXPECT_EQ(spoken.back(), "التعليق الصوتي: تلقائي");
    world.listen();
    press(WXK_UP);
    EXPECT_EQ(world.heard(400), Clips{});
}

TEST(AboutText, NamesTheVersionAndEndsWithTwoTabs) {
    EXPECT_EQ(to_utf8(about_text()),
              "اسم البرنامج: زيربافو.\n"
              "الإصدار: 1.7.\n"
              "\n"
              "الوصف: يهدف هذا البرنامج إلى تدريب المستخدم الكفيف على إتقان مهارات الكتابة على "
              "لوحة المفاتيح.\n"
              "\t\t");
}

TEST_F(MainWindowTest, StartUpPlaysTheStartUpClipThenTheFirstOption) {
    open(false);
    EXPECT_EQ(world.heard(1000), (Clips{STARTUP, voice("home", 0)}));
}

// The program opens the audio output while it builds the window: the start-up clip waits for
// it and has started, with the first option queued, before the window can take a key.
TEST_F(MainWindowTest, StartUpClipWaitsForTheAudioOutputOpenedBesideTheWindow) {
    test::sound_player()->shutdown();
    std::ofstream(test::audio_output(), std::ios::trunc).close();  // reopening empties it
    world.listen();
    test::sound_player()->start_setup(STARTUP);
    open(false);
    EXPECT_TRUE(test::sound_player()->waiting());
    EXPECT_EQ(world.heard(1000), (Clips{STARTUP, voice("home", 0)}));
}

TEST_F(MainWindowTest, MovingDuringTheStartUpClipCutsItAndDropsTheQueuedOption) {
    open(false);
    test::pump(100);
    press(WXK_DOWN);
    EXPECT_EQ(world.heard(800), (Clips{STARTUP, voice("home", 1)}));
    EXPECT_EQ(main_menu()->optionsList->GetSelection(), 1);
}

TEST_F(MainWindowTest, MovingToAnOptionWithoutClipLetsTheCurrentClipPlayOn) {
    world.remove_clip(voice("home", 1));
    open(false);
    test::pump(100);
    press(WXK_DOWN);
    EXPECT_EQ(world.heard(900), Clips{STARTUP});
    EXPECT_GE(world.heard_ms(STARTUP), 380);
}

TEST_F(MainWindowTest, EscapeOnTheMainMenuDoesNothing) {
    open();
    press(WXK_ESCAPE);
    EXPECT_EQ(window->submenu(), nullptr);
    EXPECT_TRUE(main_menu()->IsShown());
    EXPECT_EQ(world.heard(300), Clips{});
}

// GTK's list activates its row on Space as on Enter; a menu carries out a command on Enter only.
TEST_F(MainWindowTest, SpaceChoosesNothing) {
    open();
    const struct {
        int key;
        int modifiers;
    } keys[] = {{WXK_SPACE, wxMOD_NONE},
                {WXK_SPACE, wxMOD_SHIFT},
                {WXK_SPACE, wxMOD_CONTROL},
                {WXK_NUMPAD_SPACE, wxMOD_NONE}};
    for (const auto& k : keys) {
        SCOPED_TRACE(testing::Message() << "key " << k.key << " modifiers " << k.modifiers);
        window->Raise();
        test::pump(20);
        wxUIActionSimulator().Char(k.key, k.modifiers);
        test::pump(50);
        EXPECT_EQ(window->submenu(), nullptr);
        EXPECT_TRUE(main_menu()->IsShown());
        EXPECT_EQ(main_menu()->optionsList->GetSelection(), 0);
    }
    EXPECT_EQ(world.heard(300), Clips{});
    press(WXK_RETURN);
    EXPECT_NE(window->submenu(), nullptr) << "Enter still chooses";
}

// Opening a sub-menu and leaving it again, by each way there is.
struct SubMenuCase {
    const char* name;
    int main_position;  // the option that opens it
    std::string folder;
    Clips heard_on_opening;
    std::vector<int> leave_keys;  // from the sub-menu's first option
};

void PrintTo(const SubMenuCase& c, std::ostream* out) { *out << c.name; }

class SubMenuTest : public MainWindowTest, public testing::WithParamInterface<SubMenuCase> {
protected:
    void SetUp() override {
        if (GetParam().leave_keys.back() == WXK_NUMPAD_ENTER)
            SKIP_UNDER_WINE(
                "the toolkit's key simulation on Windows has no key for the keypad's Enter: it "
                "sends F3");
    }
    // About as long as a real voice-over: a sub-menu's page is built while the main menu's
    // voice-over plays, however slowly the run goes.
    static constexpr int MAIN_VOICE_MS = 1000;

    // Opens the main window and chooses the case's option, listening from the choice on.
    void choose(const SubMenuCase& c) {
        world.add_clip(voice("home", c.main_position), MAIN_VOICE_MS);
        open();
        for (int i = 0; i < c.main_position; ++i) press(WXK_DOWN);
        if (c.main_position > 0) {
            const Clips moved{voice("home", c.main_position)};
            EXPECT_EQ(world.heard_until(moved), moved);
        }
        world.listen();
        press(WXK_RETURN);
    }
    // From the sub-menu's first option back to the main menu, and what is heard on the way:
    // moving to the back option voices each option passed, then the home clip and the main
    // menu's option.
    Clips leave(const SubMenuCase& c) {
        for (int key : c.leave_keys) press(key);
        Clips heard;
        for (std::size_t moved = 1; moved < c.leave_keys.size(); ++moved)
            heard.push_back(voice(c.folder, static_cast<int>(moved)));
        heard.push_back(HOME_CLIP);
        heard.push_back(voice("home", c.main_position));
        return heard;
    }
};

TEST_P(SubMenuTest, OpensAndReturnsToTheMainMenu) {
    const SubMenuCase& c = GetParam();
    choose(c);
    ASSERT_NE(window->submenu(), nullptr);
    wxWeakRef<MenuPage> sub = page(1);
    EXPECT_EQ(sub->folder, c.folder);
    EXPECT_FALSE(main_menu()->IsShown());
    EXPECT_TRUE(sub->IsShown());
    EXPECT_EQ(focused_page(), sub.get());
    EXPECT_EQ(sub->optionsList->GetSelection(), 0);
    EXPECT_EQ(world.heard_until(c.heard_on_opening), c.heard_on_opening);
    EXPECT_EQ(world.heard(200), c.heard_on_opening) << "nothing queued follows";

    world.listen();
    const Clips back = leave(c);
    EXPECT_TRUE(test::pump_until([&] { return !sub; }, 2000))
        << "the page is destroyed once it has been left";
    EXPECT_EQ(window->submenu(), nullptr);
    EXPECT_TRUE(main_menu()->IsShown());
    EXPECT_EQ(focused_page(), main_menu());
    EXPECT_EQ(main_menu()->optionsList->GetSelection(), c.main_position);
    EXPECT_EQ(world.heard_until(back), back);

    // Opened again, it is a new page at its first option.
    press(WXK_RETURN);
    ASSERT_NE(window->submenu(), nullptr);
    EXPECT_EQ(page(1)->optionsList->GetSelection(), 0);
}

// Chosen again while the way back still sounds, its voice-over queued behind the home clip:
// the opening cuts the home clip and voices the option once, from its start, and nothing the
// sub-menu queues follows, however late the GUI thread runs between the two.
TEST_P(SubMenuTest, ChosenAgainDuringTheWayBackVoicesItsOptionOnce) {
    const SubMenuCase& c = GetParam();
    const std::string option = voice("home", c.main_position);
    world.add_clip(HOME_CLIP, 3000);  // still sounding when the option is chosen again
    choose(c);
    ASSERT_NE(window->submenu(), nullptr);
    EXPECT_EQ(world.heard_until(c.heard_on_opening), c.heard_on_opening);

    world.listen();
    const Clips heard = leave(c);
    ASSERT_TRUE(test::pump_until([&] { return focused_page() == main_menu(); }, 2000));
    press(WXK_RETURN);
    ASSERT_NE(window->submenu(), nullptr);
    EXPECT_EQ(world.heard_until(heard), heard);
    EXPECT_EQ(world.heard(200), heard) << "nothing queued follows";
    EXPECT_LT(world.heard_ms(HOME_CLIP), 3000);
    EXPECT_NEAR(world.heard_ms(option), MAIN_VOICE_MS, 5)
        << "heard once, not begun and begun again";
}

INSTANTIATE_TEST_SUITE_P(
    Menus, SubMenuTest,
    testing::Values(
        SubMenuCase{"TutorialsByEscape", 0, "tutorials", {voice("home", 0)}, {WXK_ESCAPE}},
        SubMenuCase{"TutorialsByBack",
                    0,
                    "tutorials",
                    {voice("home", 0)},
                    {WXK_DOWN, WXK_DOWN, WXK_RETURN}},
        SubMenuCase{"ChallengesByEscape", 1, "challenges", {voice("home", 1)}, {WXK_ESCAPE}},
        SubMenuCase{"ChallengesByBack",
                    1,
                    "challenges",
                    {voice("home", 1)},
                    {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_NUMPAD_ENTER}}),
    [](const testing::TestParamInfo<SubMenuCase>& info) { return info.param.name; });

TEST_F(MainWindowTest, WithoutTheHomeVoiceTheTutorialsMenuVoicesItsFirstOption) {
    world.remove_clip(voice("home", 0));
    open();
    press(WXK_RETURN);
    EXPECT_EQ(world.heard(500), Clips{voice("tutorials", 0)});
}

TEST_F(MainWindowTest, SubMenuOptionsAreVoicedAsTheSelectionMoves) {
    open();
    press(WXK_DOWN);
    press(WXK_RETURN);
    world.listen();
    press(WXK_DOWN);
    EXPECT_EQ(world.heard(400), Clips{voice("challenges", 1)});
    // Choosing a round opens its start dialog; cancelled, it leaves the menu as it is.
    auto cancel = test::when_modal<StartChallengeDialog>(
        [](StartChallengeDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    press(WXK_RETURN);
    EXPECT_TRUE(test::pump_until([&] { return cancel->handled == 1; }));
    EXPECT_TRUE(page(1)->IsShown());
    EXPECT_EQ(focused_page(), page(1));
}

// The challenges menu with an option put in at the top and two swapped: each option keeps the
// voice-over of its command.
class ReorderedMenu : public MenuPage {
public:
    static constexpr MenuOption options[] = {
        {"جديد", "new"}, {"رجوع", "back"}, {"تحدي الكلمات", "words"}, {"تحدي الحروف", "chars"}};
    explicit ReorderedMenu(PageHost& host) : MenuPage(host, "x", "challenges", options, true) {}
    void selected() override {}
};

TEST_F(MainWindowTest, AnInsertedOptionLeavesEveryOtherOptionItsOwnVoice) {
    open();
    auto* menu = new ReorderedMenu(*window);
    test::pump(50);
    const auto move_to = [&](int position) {
        menu->optionsList->SetSelection(position);
        wxCommandEvent moved(wxEVT_LISTBOX, menu->optionsList->GetId());
        moved.SetInt(position);
        moved.SetEventObject(menu->optionsList);
        menu->optionsList->GetEventHandler()->ProcessEvent(moved);
    };
    for (const auto& [position, heard] : {std::pair{1, Clips{voice("challenges", 3)}},
                                          {2, Clips{voice("challenges", 1)}},
                                          {3, Clips{voice("challenges", 0)}},
                                          {0, Clips{}}}) {
        SCOPED_TRACE(position);
        world.listen();
        move_to(position);
        EXPECT_EQ(world.heard(300), heard);
    }
}

TEST_F(MainWindowTest, DoubleClickChoosesLikeEnter) {
    open();
    wxCommandEvent click(wxEVT_LISTBOX_DCLICK, main_menu()->optionsList->GetId());
    click.SetEventObject(main_menu()->optionsList);
    click.SetInt(0);
    main_menu()->optionsList->ProcessWindowEvent(click);
    ASSERT_NE(window->submenu(), nullptr);
    EXPECT_NE(dynamic_cast<TutorialsPage*>(window->submenu()), nullptr);
}

// Every way out ends the main loop after the exit clip; the window itself stays for the
// toolkit to clean up.
struct ExitCase {
    const char* name;
    bool by_menu;  // the main menu's exit command, else the close box
    bool with_clip;
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class ExitTest : public MainWindowTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitTest, StopsEverySoundPlaysTheExitClipAndEndsTheLoop) {
    const ExitCase& c = GetParam();
    if (!c.with_clip) world.remove_clip(EXIT_CLIP);
    open(false);
    test::pump(100);  // the start-up clip is playing, its voice-over queued
    bool timed_out = false;
    window->CallAfter([&] {
        if (c.by_menu) {
            for (int i = 0; i < 3; ++i) press(WXK_DOWN);
            press(WXK_RETURN);
        } else {
            window->Close();
        }
    });
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        timed_out = true;
        wxTheApp->ExitMainLoop();
    });
    guard.StartOnce(5000);
    wxTheApp->MainLoop();
    guard.Stop();

    EXPECT_FALSE(timed_out);
    ASSERT_TRUE(window) << "the frame is left to the toolkit";
    Clips heard = world.heard(300);
    // The exit clip played to its end before the loop ended, and the queued voice-over never.
    const Clips expected =
        c.by_menu ? Clips{STARTUP, voice("home", 1), voice("home", 2), voice("home", 3)}
                  : Clips{STARTUP};
    Clips before_exit(heard.begin(), heard.end() - (c.with_clip ? 1 : 0));
    EXPECT_EQ(before_exit, expected);
    if (c.with_clip) {
        EXPECT_EQ(heard.back(), EXIT_CLIP);
        EXPECT_GE(world.heard_ms(EXIT_CLIP), 290);
    }
}

INSTANTIATE_TEST_SUITE_P(Exit, ExitTest,
                         testing::Values(ExitCase{"MenuCommand", true, true},
                                         ExitCase{"CloseBox", false, true},
                                         ExitCase{"CloseBoxWithoutClip", false, false}),
                         [](const testing::TestParamInfo<ExitCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace zerbavo::gui
