// A real Orca reading the program: what it says at each step, and what the program plays and
// speaks while it runs. Run in a private session bus (the test command does it).

#ifndef _WIN32

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/textdlg.h>

#include "adapters/sound.h"
#include "arena_world.h"
#include "core/clip_texts.h"
#include "core/database/database.h"
#include "core/tutorials/lessons.h"
#include "core/voice_over.h"
#include "gui/app.h"
#include "gui/challenge_page.h"
#include "gui/challenges.h"
#include "gui/components.h"
#include "gui/dialogs.h"
#include "gui/hard_letters_drill.h"
#include "gui/main_gui.h"
#include "gui/stats_dialog.h"
#include "gui/text.h"
#include "gui/tutorials.h"
#include "orca_session.h"
#include "platform/at_spi.h"
#include "support/https_server.h"
#include "support/wav.h"
#include "tutorials_world.h"

namespace zerbavo::test {
namespace {

using Clips = std::vector<std::string>;

bool has_session_bus() { return wxGetEnv("DBUS_SESSION_BUS_ADDRESS", nullptr); }

// Gives a top-level window the X server's focus, as a window manager would on a click: Orca
// follows only the active window. Returns once the toolkit has it active, so that what the
// test does next reaches Orca after the activation.
void activate(GtkWidget* top) {
    gtk_window_present(GTK_WINDOW(top));
    gdk_window_focus(gtk_widget_get_window(top), GDK_CURRENT_TIME);
    EXPECT_TRUE(pump_until([top] { return gtk_window_is_active(GTK_WINDOW(top)); }, 20000))
        << "the window did not become active";
    pump(50);
}
void activate(wxWindow* top) {
    top->Raise();
    activate(top->GetHandle());
}

// Takes the focus out of the window and gives it back: Orca drops a focus that reached it
// before the window's activation did, as on a slow machine.
void refocus(wxWindow* top) {
    GtkWindow* window = GTK_WINDOW(top->GetHandle());
    GtkWidget* focused = gtk_window_get_focus(window);
    if (!focused) return;
    gtk_window_set_focus(window, nullptr);
    pump(20);
    gtk_widget_grab_focus(focused);
    pump(20);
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

// When the disk output wrote which frames, on the clock of Orca's log (seconds since midnight,
// local time), so that what sounded can be set beside what Orca said.
class Timeline {
public:
    void sample() { points_.push_back({now(), raw_frames(audio_output())}); }
    // Lets the toolkit run, sampling, until `done` or `limit_ms` has passed; whether `done`.
    bool pump_until(const std::function<bool()>& done, int limit_ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
        for (;;) {
            sample();
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            pump(10);
        }
    }
    void pump_for(int ms) {
        pump_until([] { return false; }, ms);
    }
    // When `frame` was written: between the samples around it.
    double time_of(long long frame) const {
        for (std::size_t i = 1; i < points_.size(); ++i) {
            const Point& before = points_[i - 1];
            const Point& after = points_[i];
            if (after.frames < frame) continue;
            if (after.frames == before.frames) return after.at;
            return before.at + (after.at - before.at) * static_cast<double>(frame - before.frames) /
                                   static_cast<double>(after.frames - before.frames);
        }
        const Point& last = points_.back();
        return last.at + static_cast<double>(frame - last.frames) / SAMPLE_RATE;
    }

private:
    static double now() {
        const auto clock = std::chrono::system_clock::now();
        const std::time_t seconds = std::chrono::system_clock::to_time_t(clock);
        std::tm local{};
        localtime_r(&seconds, &local);
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(clock.time_since_epoch())
                .count() %
            1000000;
        return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + micros / 1e6;
    }
    struct Point {
        double at;
        long long frames;
    };
    std::vector<Point> points_;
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

// What the user does (`act`), the clip that it sounds, and then a new item asked.
struct Asking {
    std::string clip;
    std::function<void()> act;
};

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
        watch = gui::follow_screen_reader(*test::voice_over_state());
        ASSERT_TRUE(test::voice_over_state()->reader_running());
        arena = std::make_unique<ArenaWorld>();
        activate(arena->frame);
        arena->world.listen();
    }
    void TearDown() override {
        arena.reset();
        watch.reset();
        test::voice_over_state()->set_reader_running(false);
        test::voice_over_state()->set_mode(voice_over::Mode::automatic);
    }

    // Presses a key (none: only waits) and waits for Orca to say `expected`; what it said
    // goes into the transcript printed with the test.
    void step(wxWindow* top, int key, const std::string& expected) {
        orca->mark();
        if (key != WXK_NONE) press(top, key);
        said_after(expected);
    }
    // Activates `top` and waits for Orca to say `expected` of its focus, given again when
    // Orca has not read it soon.
    void activated(wxWindow* top, const std::string& expected) {
        orca->mark();
        activate(top);
        if (!orca->wait_said(expected, 8000)) {
            std::printf("-- not read 8 s after the activation: the focus given again\n");
            refocus(top);
        }
        said_after(expected);
    }
    // Waits for Orca to say `expected` since the last mark.
    void said_after(const std::string& expected) {
        SCOPED_TRACE(expected);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(orca->wait_said(expected)) << orca->transcript();
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
        std::printf("-- %s (%.1f s)\n%s", expected.c_str(), waited.count(),
                    orca->transcript().c_str());
        last = orca->said();
    }
    // A one-minute letters round opened from the challenges menu, its field read by Orca.
    gui::BaseChallengePage* open_round() {
        auto* menu = arena->open_challenges_menu();
        menu->SetFocus();
        auto start = when_modal<gui::StartChallengeDialog>([&](gui::StartChallengeDialog& shown) {
            shown.level_choice->SetSelection(2);  // the one-minute level
            shown.onStart();
        });
        dynamic_cast<gui::MenuPage*>(menu)->selected();
        gui::BaseChallengePage* page = arena->shown_round();
        if (!page) return nullptr;
        activated(arena->frame, "منطقة الكتابة");
        return page;
    }
    void expect_orca_alone(const std::vector<Asking>& steps,
                           const std::function<std::string()>& item);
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

TEST_F(OrcaReads, ALessonPageIsReadByItsTitleAndThenItsClipsWords) {
    arena.reset();
    // Before the window is made, as it is raised then and Orca may take it at once; the old
    // window is gone, and Orca names it dead from now on.
    orca->mark();
    TutorialWorld tutorials;
    const auto& first = std::get<tutorials::Lesson>(tutorials.services->curriculum.at(0));
    std::filesystem::create_directories(tutorials.world.root / "texts");
    std::ofstream(tutorials.world.root / clip_texts::TABLE, std::ios::binary)
        << slashed(first.material.at(0)) << " | ar | أَهْلًا بِكَ\n"
        << slashed(first.material.at(1)) << " | ar | اِضْغَطْ {Enter}\n";
    tutorials.services->clip_texts.reload();
    // Long enough that words described at once would be said over it.
    tutorials.world.add_clip(slashed(first.material.at(0)), 2000);
    // The window active first: a focus given before Orca has seen it may be dropped. Orca may
    // have read the menu's first row as the window came, and then says nothing of the window
    // itself: what counts is that it has taken the window as the active one.
    activate(tutorials.frame);
    EXPECT_TRUE(orca->wait_logged("Dequeued window:activate [frame | zerbavo]"))
        << orca->transcript();
    // On the menu first, Orca's focus there: a page's focus that Orca ignores leaves it on the
    // menu's list, and nothing of the lesson is read.
    orca->mark();
    gui::TutorialsPage* menu = tutorials.open_tutorials_menu();
    menu->optionsList->SetFocus();
    said_after("ساحة التعلم");
    // Chosen as Enter chooses it, with no window raised that would make Orca look again.
    orca->mark();
    menu->selected();
    pump(20);
    gui::Lesson* lesson = tutorials.shown<gui::Lesson>();
    ASSERT_NE(lesson, nullptr);
    // The title on arrival, the clip's words once the clip has ended; the same for each part.
    said_after(gui::to_utf8(lesson->title_text->GetLabel()));
    said_after("أهلا بك");
    EXPECT_FALSE(test::sound_player()->playing());
    orca->mark();
    TutorialWorld::key(WXK_RETURN);
    said_after("اضغط Enter");
    tutorials.services->clip_texts.reload();
}

TEST_F(OrcaReads, AlwaysModePlaysTheVoiceOversBesideOrca) {
    test::voice_over_state()->set_mode(voice_over::Mode::always);
    arena->frame->main_menu()->optionsList->SetFocus();
    step(arena->frame, WXK_NONE, "النظام التعليمي");
    arena->world.listen();
    step(arena->frame, WXK_DOWN, "التحديات");
    EXPECT_EQ(arena->world.heard_until({"sounds/menus/home/1.wav"}),
              Clips{"sounds/menus/home/1.wav"});
}

// The round, its new-record dialog and its summary: what a clip says is also the reader's.
// The letter asked is the field's description, which Orca says as it changes: its clip is
// held back, and the description changes only once the clip before it has ended, so that Orca
// speaks alone. Each step's act sounds `clip`, after which `item()` is asked.
void OrcaReads::expect_orca_alone(const std::vector<Asking>& steps,
                                  const std::function<std::string()>& item) {
    Timeline timeline;
    for (const Asking& step : steps) {
        SCOPED_TRACE(step.clip);
        arena->world.listen();
        timeline.sample();
        orca->mark();
        step.act();
        ASSERT_TRUE(pump_until([&] { return !item().empty(); }));
        const std::string asked = item();
        double said_at = 0;
        const auto said_item = [&] {
            for (const OrcaSession::Utterance& utterance : orca->utterances())
                if (utterance.text == asked) {
                    said_at = utterance.at;
                    return true;
                }
            return false;
        };
        ASSERT_TRUE(timeline.pump_until(said_item, 30000)) << asked << "\n" << orca->transcript();
        // As long as Orca takes to say a letter: nothing sounds meanwhile.
        timeline.pump_for(1000);

        const std::vector<World::Span> spans = arena->world.spans();
        ASSERT_EQ(spans.size(), 1u) << spans.back().clip;
        EXPECT_EQ(spans[0].clip, step.clip);
        // Over before Orca spoke: the output runs ahead of the clock by a buffer or so.
        const double ended = timeline.time_of(spans[0].end);
        EXPECT_LE(ended, said_at + 0.05)
            << "the clip ended " << ended - said_at << " s after Orca said " << asked;
        std::printf("-- %s (over %.3f s before Orca spoke), then %s\n%s", step.clip.c_str(),
                    said_at - ended, asked.c_str(), orca->transcript().c_str());
    }
}

TEST_F(OrcaReads, OrcaAloneSaysEachLetterOnceTheClipBeforeItHasEnded) {
    // Longer than Orca takes to speak a changed description, so that speaking it at once would
    // be heard over them.
    arena->world.add_clip("tutorials/challenges/start.wav", 2500);
    arena->world.add_clip("tutorials/challenges/true/1.wav", 4000);
    gui::BaseChallengePage* page = open_round();
    ASSERT_NE(page, nullptr);
    // Enter: the start clip, then the first letter; the letter typed: the praise, then the next.
    expect_orca_alone({{"tutorials/challenges/start.wav", [&] { press(arena->frame, WXK_RETURN); }},
                       {"tutorials/challenges/true/1.wav",
                        [&] { send_text(page->txt, page->current_answer()); }}},
                      [&] { return page->current_answer(); });

    // The drill alike: the language chosen, then its first letter typed.
    page->back();
    auto& drill = arena->frame->open<gui::HardLettersDrillPage>(DRAW_SEED);
    activated(arena->frame, "العربية");
    expect_orca_alone(
        {{"tutorials/challenges/start.wav", [&] { press(arena->frame, WXK_RETURN); }},
         {"tutorials/challenges/true/1.wav", [&] { send_text(drill.txt, drill.letter()); }}},
        [&] { return drill.letter(); });
}

TEST_F(OrcaReads, AlwaysModePlaysTheLetterBesideOrca) {
    test::voice_over_state()->set_mode(voice_over::Mode::always);
    gui::BaseChallengePage* page = open_round();
    ASSERT_NE(page, nullptr);
    arena->world.listen();
    orca->mark();
    press(arena->frame, WXK_RETURN);
    ASSERT_TRUE(pump_until([&] { return !page->current_answer().empty(); }));
    const std::string item = page->current_answer();
    const Clips expected{"tutorials/challenges/start.wav",
                         "tutorials/characters/arabic/" + item + ".wav"};
    EXPECT_EQ(arena->world.heard_until(expected), expected);
    said_after(item);  // the description changes as before
}

TEST_F(OrcaReads, ARoundGivesTheReaderItsItemRecordAndScore) {
    gui::BaseChallengePage* page = open_round();
    ASSERT_NE(page, nullptr);
    arena->world.listen();
    orca->mark();
    press(arena->frame, WXK_RETURN);
    ASSERT_TRUE(pump_until([&] { return !page->current_answer().empty(); }));
    const std::string item = page->current_answer();
    said_after(item);
    // What no reader knows plays.
    EXPECT_EQ(arena->world.heard_until({"tutorials/challenges/start.wav"}),
              Clips{"tutorials/challenges/start.wav"});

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
