// A real Orca reading the program: what it says at each step, and what the program plays and
// speaks while it runs. Run in a private session bus (the test command does it).

#ifndef _WIN32

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/app.h>

#include "arena_world.h"
#include "core/database/database.h"
#include "gui/challenge_page.h"
#include "gui/challenges.h"
#include "gui/components.h"
#include "gui/dialogs.h"
#include "gui/main_gui.h"
#include "gui/stats_dialog.h"
#include "orca_session.h"
#include "platform/at_spi.h"

namespace zerbavo::test {
namespace {

class Orca : public ::testing::Test {
protected:
    void SetUp() override {
        if (!wxGetEnv("DBUS_SESSION_BUS_ADDRESS", nullptr))
            GTEST_SKIP() << "no session bus: run under dbus-run-session";
        orca = std::make_unique<OrcaSession>();
        ASSERT_EQ(orca->trouble(), "");
    }
    std::unique_ptr<OrcaSession> orca;
};

TEST_F(Orca, IsKnownWhileItRunsAndWhenItStartsOrStops) {
    std::vector<std::string> changes;
    platform::AtSpiReaderWatch watch([&](const std::string& reader) { changes.push_back(reader); });
    EXPECT_EQ(watch.reader(), "Orca");
    EXPECT_EQ(platform::at_spi_screen_reader(), "Orca");

    orca->stop_orca();
    EXPECT_TRUE(pump_until([&] { return !changes.empty(); }, 10000));
    EXPECT_EQ(changes, std::vector<std::string>{""});
    EXPECT_EQ(platform::at_spi_screen_reader(), "");

    orca = std::make_unique<OrcaSession>();
    ASSERT_EQ(orca->trouble(), "");
    EXPECT_TRUE(pump_until([&] { return changes.size() == 2; }, 10000));
    EXPECT_EQ(changes, (std::vector<std::string>{"", "Orca"}));
}

// Gives a top-level window the X server's focus, as a window manager would on a click: Orca
// follows only the active window.
void activate(wxWindow* top) {
    top->Raise();
    gdk_window_focus(gtk_widget_get_window(top->GetHandle()), GDK_CURRENT_TIME);
    pump(50);
}

// The program as a user meets it, Orca beside it.
class OrcaReads : public Orca {
protected:
    void SetUp() override {
        Orca::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        arena = std::make_unique<ArenaWorld>();
        activate(arena->frame);
    }
    void TearDown() override { arena.reset(); }

    // Presses a key and waits for Orca to say `expected`.
    void step(wxWindow* top, int key, const std::string& expected) {
        SCOPED_TRACE(expected);
        orca->mark();
        if (key != WXK_NONE) press(top, key);
        EXPECT_TRUE(orca->wait_said(expected)) << orca->transcript();
        std::printf("-- %s\n%s", expected.c_str(), orca->transcript().c_str());
    }

    std::unique_ptr<ArenaWorld> arena;
};

TEST_F(OrcaReads, Transcript) {
    gui::MenuPage* main_menu = arena->frame->main_menu();
    main_menu->optionsList->SetFocus();
    step(arena->frame, WXK_NONE, "النظام التعليمي");
    step(arena->frame, WXK_DOWN, "التحديات");
    if (std::getenv("ZERBAVO_ORCA_SHORT")) return;
    step(arena->frame, WXK_RETURN, "تحدي الحروف");
    step(arena->frame, WXK_DOWN, "تحدي الكلمات");
    step(arena->frame, WXK_UP, "تحدي الحروف");
    auto start = when_modal<gui::StartChallengeDialog>([&](gui::StartChallengeDialog& shown) {
        activate(&shown);
        orca->mark();
        EXPECT_TRUE(orca->wait_said("مستوى")) << orca->transcript();
        std::printf("-- start dialog\n%s", orca->transcript().c_str());
        step(&shown, WXK_TAB, "اللغة");
        step(&shown, WXK_TAB, "الاسم");
        shown.level_choice->SetSelection(2);
        shown.onStart();
    });
    press(arena->frame, WXK_RETURN);
    gui::BaseChallengePage* page = arena->shown_round();
    ASSERT_NE(page, nullptr);
    activate(arena->frame);
    step(arena->frame, WXK_NONE, "منطقة الكتابة");
    press(arena->frame, WXK_RETURN);
    pump_until([&] { return !page->target_display->GetLabel().empty(); });
    pump(1500);
    std::printf("-- round\n%s", orca->transcript().c_str());
    const std::string item = page->current_answer();
    send_text(page->txt, item);
    auto name_dialog = when_modal<gui::StudentNameDialog>([&](gui::StudentNameDialog& shown) {
        activate(&shown);
        orca->mark();
        EXPECT_TRUE(orca->wait_said("اكتب اسم")) << orca->transcript();
        pump(1000);
        std::printf("-- record dialog\n%s", orca->transcript().c_str());
        shown.EndModal(wxID_CANCEL);
    });
    auto summary = when_modal<gui::SummaryDialog>([&](gui::SummaryDialog& shown) {
        activate(&shown);
        orca->mark();
        EXPECT_TRUE(orca->wait_said("ملخص الجولة")) << orca->transcript();
        pump(1500);
        std::printf("-- summary\n%s", orca->transcript().c_str());
        shown.EndModal(wxID_CANCEL);
    });
    while (page->round.phase() == round::Phase::running) page->timer.Notify();
    activate(arena->frame);
    step(arena->frame, WXK_NONE, "ساحة التحديات");
}

}  // namespace
}  // namespace zerbavo::test

#endif
