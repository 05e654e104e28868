// A real Orca reading the program: what it says at each step, and what the program plays and
// speaks while it runs. Run in a private session bus (the test command does it).

#ifndef _WIN32

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/textdlg.h>

#include "arena_world.h"
#include "core/database/database.h"
#include "core/voice_over.h"
#include "gui/app.h"
#include "gui/challenge_page.h"
#include "gui/challenges.h"
#include "gui/components.h"
#include "gui/dialogs.h"
#include "gui/main_gui.h"
#include "gui/stats_dialog.h"
#include "orca_session.h"
#include "platform/at_spi.h"
#include "support/https_server.h"

namespace zerbavo::test {
namespace {

using Clips = std::vector<std::string>;

bool has_session_bus() { return wxGetEnv("DBUS_SESSION_BUS_ADDRESS", nullptr); }

// Gives a top-level window the X server's focus, as a window manager would on a click: Orca
// follows only the active window.
void activate(GtkWidget* top) {
    gtk_window_present(GTK_WINDOW(top));
    gdk_window_focus(gtk_widget_get_window(top), GDK_CURRENT_TIME);
    pump(50);
}
void activate(wxWindow* top) {
    top->Raise();
    activate(top->GetHandle());
}

// The native message box on screen, if any.
GtkWidget* shown_message_box() {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* item = windows; item; item = item->next) {
        auto* widget = static_cast<GtkWidget*>(item->data);
        if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget)) found = widget;
    }
    g_list_free(windows);
    return found;
}

// Acts on the native message box once it is up, from inside its own loop; `action` answers it.
class MessageBoxDriver : public wxTimer {
public:
    explicit MessageBoxDriver(std::function<void(GtkWidget*)> action) : action_(std::move(action)) {
        Start(50);
    }
    void Notify() override {
        if (GtkWidget* box = shown_message_box()) {
            Stop();
            ++handled;
            action_(box);
        }
    }
    int handled = 0;

private:
    std::function<void(GtkWidget*)> action_;
};

class OrcaDetection : public ::testing::Test {
protected:
    void SetUp() override {
        if (!has_session_bus()) GTEST_SKIP() << "no session bus: run under dbus-run-session";
        orca = std::make_unique<OrcaSession>();
        ASSERT_EQ(orca->trouble(), "");
    }
    std::unique_ptr<OrcaSession> orca;
};

TEST_F(OrcaDetection, OrcaIsKnownWhileItRunsAndWhenItStartsOrStops) {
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

// The program as a user meets it, one Orca beside it for all of these; the program follows
// the reader as it does when it runs.
class OrcaReads : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (has_session_bus()) orca = new OrcaSession;
    }
    static void TearDownTestSuite() {
        delete orca;
        orca = nullptr;
    }

    void SetUp() override {
        if (!orca) GTEST_SKIP() << "no session bus: run under dbus-run-session";
        ASSERT_EQ(orca->trouble(), "");
        watch = gui::follow_screen_reader();
        ASSERT_TRUE(voice_over::reader_running());
        arena = std::make_unique<ArenaWorld>();
        activate(arena->frame);
        arena->world.listen();
    }
    void TearDown() override {
        arena.reset();
        watch.reset();
        voice_over::set_reader_running(false);
        voice_over::set_mode(voice_over::Mode::automatic);
    }

    // Presses a key (none: only waits) and waits for Orca to say `expected`; what it said
    // goes into the transcript printed with the test.
    void step(wxWindow* top, int key, const std::string& expected) {
        orca->mark();
        if (key != WXK_NONE) press(top, key);
        said_after(expected);
    }
    // Waits for Orca to say `expected` since the last mark.
    void said_after(const std::string& expected) {
        SCOPED_TRACE(expected);
        EXPECT_TRUE(orca->wait_said(expected)) << orca->transcript();
        std::printf("-- %s\n%s", expected.c_str(), orca->transcript().c_str());
        last = orca->said();
    }
    // No menu voice-over nor arrival clip was heard since listen().
    void expect_no_voice_over_heard() {
        for (const std::string& clip : arena->world.heard(300))
            EXPECT_EQ(voice_over::kind_of(clip), voice_over::Clip::content) << clip;
    }

    static OrcaSession* orca;
    std::unique_ptr<platform::AtSpiReaderWatch> watch;
    std::unique_ptr<ArenaWorld> arena;
    std::vector<std::string> last;  // what Orca said in the last step
};

OrcaSession* OrcaReads::orca = nullptr;

TEST_F(OrcaReads, MenusAndTheStartDialogAreHeardFromOrcaAlone) {
    arena->frame->main_menu()->optionsList->SetFocus();
    orca->mark();
    // A list, whose rows Orca still reads one by one.
    said_after("list.");
    said_after("النظام التعليمي");
    step(arena->frame, WXK_DOWN, "التحديات");
    step(arena->frame, WXK_DOWN, "الإحصائيات");
    step(arena->frame, WXK_UP, "التحديات");
    step(arena->frame, WXK_RETURN, "ساحة التحديات");
    step(arena->frame, WXK_DOWN, "تحدي الكلمات");
    step(arena->frame, WXK_UP, "تحدي الحروف");

    auto start = when_modal<gui::StartChallengeDialog>([&](gui::StartChallengeDialog& shown) {
        orca->mark();
        activate(&shown);
        said_after("مستوى الصعوبة");
        step(&shown, WXK_TAB, "اللغة");
        step(&shown, WXK_TAB, "الاسم");
        shown.EndModal(wxID_CANCEL);
    });
    press(arena->frame, WXK_RETURN);
    EXPECT_EQ(start->handled, 1);
    expect_no_voice_over_heard();
    EXPECT_TRUE(arena->spoken->empty());
}

TEST_F(OrcaReads, AlwaysModePlaysTheVoiceOversBesideOrca) {
    voice_over::set_mode(voice_over::Mode::always);
    arena->frame->main_menu()->optionsList->SetFocus();
    step(arena->frame, WXK_NONE, "النظام التعليمي");
    arena->world.listen();
    step(arena->frame, WXK_DOWN, "التحديات");
    EXPECT_EQ(arena->world.heard_until({"sounds/menus/home/1.wav"}),
              Clips{"sounds/menus/home/1.wav"});
}

// The round, its new-record dialog and its summary: what a clip says is also the reader's.
TEST_F(OrcaReads, ARoundGivesTheReaderItsItemRecordAndScore) {
    auto* menu = arena->open_challenges_menu();
    menu->SetFocus();
    auto start = when_modal<gui::StartChallengeDialog>([&](gui::StartChallengeDialog& shown) {
        shown.level_choice->SetSelection(2);  // the one-minute level
        shown.onStart();
    });
    dynamic_cast<gui::MenuPage*>(menu)->selected();
    gui::BaseChallengePage* page = arena->shown_round();
    ASSERT_NE(page, nullptr);
    orca->mark();
    activate(arena->frame);
    said_after("منطقة الكتابة");
    arena->world.listen();
    orca->mark();
    press(arena->frame, WXK_RETURN);
    ASSERT_TRUE(pump_until([&] { return !page->current_answer().empty(); }));
    const std::string item = page->current_answer();
    // The letter asked is the field's description: Orca reads it as it changes.
    said_after(item);
    const Clips heard = arena->world.heard_until(
        {"tutorials/challenges/start.wav", "tutorials/characters/arabic/" + item + ".wav"});
    EXPECT_EQ(heard.front(), "tutorials/challenges/start.wav");  // what no reader knows plays

    const std::string message = "حققت رقمًا قياسيًا جديدًا في تحدي الحروف - العربية: 1.";
    auto record = when_modal<gui::StudentNameDialog>([&](gui::StudentNameDialog& shown) {
        orca->mark();
        activate(&shown);
        said_after("حققت رقمًا قياسيًا جديدًا");
        shown.EndModal(wxID_CANCEL);
    });
    auto summary = when_modal<gui::SummaryDialog>([&](gui::SummaryDialog& shown) {
        orca->mark();
        activate(&shown);
        // The score at once, not only the text's first line.
        said_after("عدد الحروف المجمعة: 1. الإجابات الصحيحة من المحاولة الأولى: 1.");
        shown.EndModal(wxID_CANCEL);
    });
    send_text(page->txt, item);
    while (page->round.phase() == round::Phase::running) page->timer.Notify();
    EXPECT_EQ(record->handled, 1);
    EXPECT_EQ(summary->handled, 1);
    // Orca read the record's message from the dialog: it is not said a second time.
    EXPECT_EQ(std::count(arena->spoken->begin(), arena->spoken->end(), message), 0);
}

TEST_F(OrcaReads, StatisticsFiltersAndTheChampionsBoxesSayWhatTheyAre) {
    arena->services->session.add(database::Acheivment{.name = "تحدي الحروف",
                                                 .student_name = "علي",
                                                 .questions = 14,
                                                 .scores = 90,
                                                 .avrage = 1.0,
                                                 .correct = 12,
                                                 .level = 1,
                                                 .language = 0});
    arena->services->session.commit();
    gui::MenuPage* main_menu = arena->frame->main_menu();
    main_menu->optionsList->SetSelection(2);
    auto driver = when_modal<gui::StatsDialog>([&](gui::StatsDialog& shown) {
        activate(&shown);
        // From the list to the filters: each named by what it filters, its entry read once
        // after the name.
        for (int i = 0; i < 5; ++i) press(&shown, WXK_TAB);
        orca->mark();
        for (const char* filter : {"التحدي combo box.", "المستوى combo box.", "اللغة combo box."}) {
            press(&shown, WXK_TAB);
            said_after(filter);
        }
        said_after("كل اللغات");
        for (const char* heard : {"التحدي combo box.", "المستوى combo box.", "اللغة combo box."})
            EXPECT_EQ(std::count(last.begin(), last.end(), heard), 1) << heard;
        for (const char* entry : {"كل التحديات", "كل المستويات", "كل اللغات"})
            EXPECT_EQ(std::count_if(last.begin(), last.end(),
                                    [entry](const std::string& line) {
                                        return line.find(entry) != std::string::npos;
                                    }),
                      1)
                << entry;

        shown.champions_list->SelectRow(0);
        auto rename = when_modal<wxTextEntryDialog>([&](wxTextEntryDialog& entry) {
            orca->mark();
            activate(&entry);
            said_after("تغيير الاسم dialog");
            said_after("اكتب الاسم الصحيح لصاحب الإنجاز: text");
            entry.EndModal(wxID_CANCEL);
        });
        wxCommandEvent ignored;
        shown.onRenameChampion(ignored);
        EXPECT_EQ(rename->handled, 1);

        MessageBoxDriver question([&](GtkWidget* box) {
            orca->mark();
            activate(box);
            said_after("تأكيد حذف صاحب الإنجاز");
            said_after("هل تريد حذف إنجاز علي من قائمة الأبطال؟");
            gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
        });
        shown.onDeleteChampion(ignored);
        EXPECT_EQ(question.handled, 1);
        shown.EndModal(wxID_CANCEL);
    });
    main_menu->selected();
    EXPECT_EQ(driver->handled, 1);
}

TEST_F(OrcaReads, AnUpdateFailureIsReadInArabicWithAnOkButton) {
    HttpsServer server;
    server.routes().Get("/zerbavo-1.8.exe",
                        [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
    server.start();
    MessageBoxDriver failure([&](GtkWidget* box) {
        orca->mark();
        activate(box);
        said_after("تعذر تنزيل التحديث.");
        said_after("رفض خادم التحديث طلب الملف.");
        // On the button, wherever the box put the focus first.
        gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_OK));
        said_after("موافق");
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    });
    {
        gui::UpdateDownloadDialog dialog(arena->frame,
                                         {"1.8", server.url("/zerbavo-1.8.exe"), true, {}}, {},
                                         server.ca_file());
        dialog.ShowModal();
    }
    EXPECT_EQ(failure.handled, 1);
    // The box is read by Orca; nothing of it goes through speech as well.
    for (const std::string& spoken : *arena->spoken)
        EXPECT_EQ(spoken.find("رفض خادم التحديث"), std::string::npos) << spoken;
}

}  // namespace
}  // namespace zerbavo::test

#endif
