// What a screen reader finds at each step, read from the accessibility tree over at-spi by a
// separate process, as Orca reads it: the focused object's role, name and description after
// each real key press, and the dialog it sits in.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <wx/process.h>
#include <wx/utils.h>
#include <nlohmann/json.hpp>

#include "arena_world.h"
#include "core/clip_texts.h"
#include "core/database/database.h"
#include "core/tutorials/lessons.h"
#include "gui/challenge_page.h"
#include "gui/challenges.h"
#include "gui/components.h"
#include "gui/dialogs.h"
#include "gui/main_gui.h"
#include "gui/stats_dialog.h"
#include "gui/text.h"
#include "gui/tutorials.h"
#include "support/https_server.h"
#include "tutorials_world.h"

namespace zerbavo::test {
namespace {

using gui::to_utf8;
using ::testing::Contains;
using ::testing::ElementsAre;
using json = nlohmann::json;

const std::string HINT = "استخدم الأسهم للتنقل ثم Enter للاختيار";

// tests/gui/focus_reader.py, run beside the test program on the same session bus.
class FocusReader {
public:
    FocusReader() {
        process_->Redirect();
        const wxString command = wxString::Format("%s %lu", ZERBAVO_FOCUS_READER, wxGetProcessId());
        pid_ = wxExecute(command, wxEXEC_ASYNC, process_.get());
        ready_ = pid_ > 0 && read_line(15000) == "ready";
        // The program's bridge learns of the new listener over the bus.
        pump(300);
    }
    ~FocusReader() {
        if (pid_ <= 0) return;
        process_->CloseOutput();
        if (!pump_until([this] { return process_->ended; }, 3000)) {
            wxProcess::Kill(pid_, wxSIGKILL);
            pump_until([this] { return process_->ended; }, 3000);
        }
    }
    FocusReader(const FocusReader&) = delete;
    FocusReader& operator=(const FocusReader&) = delete;

    bool ready() const { return ready_; }

    json ask(const std::string& request) {
        const std::string line = request + "\n";
        process_->GetOutputStream()->Write(line.data(), line.size());
        const std::string reply = read_line(5000);
        return reply.empty() ? json{{"error", "no reply"}} : json::parse(reply);
    }

    // The object that has the focus once it is the one with this role and name (the reader's
    // events arrive a little after the key), or the last one seen.
    json focus_on(const std::string& role, const std::string& name) {
        json seen;
        pump_until(
            [&] {
                seen = ask("focus");
                return seen.value("role", json()) == role && seen.value("name", json()) == name;
            },
            5000);
        return seen;
    }

private:
    struct Child : wxProcess {
        void OnTerminate(int, int) override { ended = true; }
        bool ended = false;
    };

    // One line of the reader's output; the toolkit runs meanwhile, so the program answers the
    // reader's questions.
    std::string read_line(int limit_ms) {
        std::string line;
        bool complete = false;
        pump_until(
            [&] {
                while (process_->IsInputAvailable()) {
                    const int c = process_->GetInputStream()->GetC();
                    if (c == '\n') return complete = true;
                    line += static_cast<char>(c);
                }
                return process_->ended;
            },
            limit_ms);
        return complete ? line : std::string();
    }

    std::unique_ptr<Child> process_ = std::make_unique<Child>();
    long pid_ = 0;
    bool ready_ = false;
};

// The reader beside a main window; the worlds differ by what the pages need.
class ReaderTest : public ::testing::Test {
protected:
    void start_reader(wxWindow* frame) {
        // The accessibility bus lives on the session bus; the test command starts a private one.
        if (!wxGetEnv("DBUS_SESSION_BUS_ADDRESS", nullptr))
            GTEST_SKIP() << "no session bus: run under dbus-run-session";
        reader = std::make_unique<FocusReader>();
        ASSERT_TRUE(reader->ready()) << "the at-spi reader did not start";
        frame->Raise();
        pump(100);
    }

    void expect_focus(const std::string& role, const std::string& name,
                      const std::string& description = {}) {
        const json seen = reader->focus_on(role, name);
        EXPECT_EQ(seen.value("role", json()), role) << seen.dump();
        EXPECT_EQ(seen.value("name", json()), name) << seen.dump();
        EXPECT_EQ(seen.value("description", json()), description) << seen.dump();
    }

    std::unique_ptr<FocusReader> reader;
};

class ScreenReader : public ReaderTest {
protected:
    void SetUp() override { start_reader(arena.frame); }
    ArenaWorld arena;
};

class ScreenReaderTutorials : public ReaderTest {
protected:
    void SetUp() override { start_reader(tutorials.frame); }
    TutorialWorld tutorials;
};

TEST_F(ScreenReader, MenusNameTheirListByTitleAndHint) {
    gui::MenuPage* main_menu = arena.frame->main_menu();
    main_menu->optionsList->SetFocus();
    struct Step {
        int key;
        const char* list;
        const char* row;
    };
    const Step steps[] = {
        {WXK_NONE, "القائمة الرئيسية", "النظام التعليمي"},
        {WXK_DOWN, "القائمة الرئيسية", "التحديات"},
        {WXK_RETURN, "ساحة التحديات", "تحدي الحروف"},
        {WXK_DOWN, "ساحة التحديات", "تحدي الكلمات"},
        {WXK_ESCAPE, "القائمة الرئيسية", "التحديات"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.row);
        if (step.key != WXK_NONE) press(arena.frame, step.key);
        expect_focus("list", step.list, HINT);
        // The list keeps the focus; the reader follows its selected row.
        json seen;
        pump_until([&] {
            seen = reader->ask("focus");
            return seen.value("selected", json::array()) == json::array({step.row});
        });
        EXPECT_EQ(seen.value("selected", json::array()), json::array({step.row})) << seen.dump();
    }
}

// From the challenges menu to the summary, every step a user takes in a round.
TEST_F(ScreenReader, RoundDialogsAndPageReadAsTheyShouldBe) {
    auto* menu = dynamic_cast<gui::ChallengesPage*>(arena.open_challenges_menu());
    menu->optionsList->SetFocus();
    expect_focus("list", "ساحة التحديات", HINT);

    json dialog_seen;
    auto start = when_modal<gui::StartChallengeDialog>([&](gui::StartChallengeDialog& shown) {
        shown.Raise();
        // A choice's focus sits on the toggle button inside its combo box.
        expect_focus("toggle button", "مستوى الصعوبة:");
        dialog_seen = reader->ask("focus");
        struct Step {
            const char* role;
            const char* name;
        };
        for (const Step& step :
             {Step{"toggle button", "اللغة"}, Step{"text", "الاسم:"}, Step{"push button", "إلغاء"},
              Step{"push button", "ابدأ التحدي"}, Step{"toggle button", "مستوى الصعوبة:"}}) {
            SCOPED_TRACE(step.name);
            press(&shown, WXK_TAB);
            expect_focus(step.role, step.name);
        }
        shown.level_choice->SetSelection(2);  // the one-minute level
        shown.onStart();
    });
    press(arena.frame, WXK_RETURN);
    EXPECT_EQ(dialog_seen.value("window_role", json()), "dialog") << dialog_seen.dump();
    EXPECT_EQ(dialog_seen.value("window_name", json()), "تحدي الحروف");

    gui::BaseChallengePage* page = arena.shown_round();
    ASSERT_NE(page, nullptr);
    arena.frame->Raise();
    expect_focus("text", "منطقة الكتابة", "تحدي الحروف");
    press(arena.frame, WXK_RETURN);
    pump_until([&] { return !page->target_display->GetLabel().empty(); });
    // What the reader's review commands walk: the item and both status boxes are there.
    const std::string item = page->current_answer();
    json texts;
    pump_until([&] {
        texts = reader->ask("texts").value("texts", json::array());
        return std::find(texts.begin(), texts.end(), item) != texts.end();
    });
    EXPECT_THAT(texts, Contains(item)) << texts.dump();
    EXPECT_THAT(texts, Contains("المتبقي: 60 ثواني")) << texts.dump();
    EXPECT_THAT(texts, Contains("الإجابات الصحيحة: 0")) << texts.dump();

    send_text(page->txt, item);
    json record_seen;
    auto name_dialog = when_modal<gui::StudentNameDialog>([&](gui::StudentNameDialog& shown) {
        shown.Raise();
        expect_focus("text", "اكتب اسم صاحب الرقم الجديد:");
        record_seen = reader->ask("focus");
        press(&shown, WXK_TAB);
        expect_focus("push button", "تخطي");
        shown.EndModal(wxID_CANCEL);
    });
    json summary_seen;
    auto summary = when_modal<gui::SummaryDialog>([&](gui::SummaryDialog& shown) {
        shown.Raise();
        expect_focus("text", "ملخص الجولة");
        summary_seen = reader->ask("focus");
        for (const char* button : {"إعادة التحدي", "نسخ", "إغلاق"}) {
            SCOPED_TRACE(button);
            press(&shown, WXK_TAB);
            expect_focus("push button", button);
        }
        shown.EndModal(wxID_CANCEL);
    });
    arena.spoken->clear();
    while (page->round.phase() == round::Phase::running) page->timer.Notify();

    const std::string message = "حققت رقمًا قياسيًا جديدًا في تحدي الحروف - العربية: 1.";
    EXPECT_EQ(record_seen.value("window_role", json()), "dialog") << record_seen.dump();
    EXPECT_EQ(record_seen.value("window_name", json()), "رقم قياسي جديد");
    EXPECT_EQ(record_seen.value("window_description", json()), message);
    EXPECT_THAT(record_seen.value("window_described_by", json::array()),
                ElementsAre(::testing::HasSubstr("حققت رقمًا قياسيًا جديدًا")));
    // Read out as well: the message as the dialog opens, the whole pre-filled name on focus.
    EXPECT_THAT(*arena.spoken, ::testing::IsSupersetOf({message, std::string("غير مسمى")}));
    EXPECT_EQ(summary_seen.value("window_role", json()), "dialog") << summary_seen.dump();
    EXPECT_EQ(summary_seen.value("window_name", json()), "ملخص الجولة");

    // Back on the challenges menu, where the round was chosen.
    arena.frame->Raise();
    expect_focus("list", "ساحة التحديات", HINT);
}

// The download dialog: the reader lands on its cancel button inside a dialog that names its
// status; closing it while the download waits cancels, as the button does.
TEST_F(ScreenReader, UpdateDownloadDialogReadsItsStatusAndButton) {
    HttpsServer server;
    Gate gate;
    server.routes().Get("/zerbavo-1.8.exe", [&gate](const httplib::Request&, httplib::Response& r) {
        gate.wait();
        r.status = 404;
    });
    server.start();
    json seen;
    auto driver = when_modal<gui::UpdateDownloadDialog>([&](gui::UpdateDownloadDialog& shown) {
        shown.Raise();
        expect_focus("push button", "إلغاء التنزيل");
        seen = reader->ask("focus");
        shown.Close();
        gate.open();
    });
    {
        gui::UpdateDownloadDialog dialog(
            arena.frame, {"1.8", server.url("/zerbavo-1.8.exe"), true, {}}, {}, server.ca_file());
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_EQ(to_utf8(dialog.status_label->GetLabel()), "تم إلغاء تنزيل التحديث.");
    }
    EXPECT_EQ(seen.value("window_role", json()), "dialog") << seen.dump();
    EXPECT_EQ(seen.value("window_name", json()), "تنزيل التحديث");
    EXPECT_EQ(seen.value("window_description", json()), "جاري تنزيل التحديث...");
}

TEST_F(ScreenReaderTutorials, GuideAndExplorerNameWhatHasTheFocus) {
    // What the lesson's clips say, as the resource tree ships it.
    const auto& first = std::get<tutorials::Lesson>(tutorials.services->curriculum.at(0));
    std::string first_clip = first.material.at(0), second_clip = first.material.at(1);
    std::replace(first_clip.begin(), first_clip.end(), '\\', '/');
    std::replace(second_clip.begin(), second_clip.end(), '\\', '/');
    std::filesystem::create_directories(tutorials.world.root / "texts");
    std::ofstream(tutorials.world.root / clip_texts::TABLE, std::ios::binary)
        << first_clip << " | ar | أَهْلًا بِكَ\n" << second_clip << " | ar | اِضْغَطْ {Enter}\n";
    tutorials.services->clip_texts.reload();

    tutorials.frame->main_menu()->optionsList->SetFocus();
    press(tutorials.frame, WXK_RETURN);
    expect_focus("list", "ساحة التعلم", HINT);

    press(tutorials.frame, WXK_RETURN);
    auto* lesson = tutorials.shown<gui::Lesson>();
    ASSERT_NE(lesson, nullptr);
    // A lesson has no field until it asks for a letter: a read-only text holds the focus,
    // named by the lesson's title, and says in text what its clip says.
    const std::string title = to_utf8(lesson->title_text->GetLabel());
    expect_focus("text", title, "أهلا بك");
    press(tutorials.frame, WXK_RETURN);
    json seen;
    pump_until([&] {
        seen = reader->ask("focus");
        return seen.value("description", json()) == "اضغط Enter";
    });
    EXPECT_EQ(seen.value("description", json()), "اضغط Enter") << seen.dump();
    tutorials.services->clip_texts.reload();
    press(tutorials.frame, WXK_ESCAPE);
    expect_focus("list", "ساحة التعلم", HINT);

    press(tutorials.frame, WXK_DOWN);
    press(tutorials.frame, WXK_RETURN);
    auto* explorer = tutorials.shown<gui::KeyboardHelp>();
    ASSERT_NE(explorer, nullptr);
    expect_focus("text", to_utf8(explorer->title_text->GetLabel()));
}

}  // namespace
// The statistics dialog opened from the main menu: a dialog to the reader, every stop of Tab
// named, the list read under what it shows with its current row.
TEST_F(ScreenReader, StatsDialogReadsAsItShows) {
    arena.services->session.add(database::Acheivment{.name = "تحدي الحروف",
                                                     .student_name = "علي",
                                                     .questions = 14,
                                                     .scores = 90,
                                                     .avrage = 1.0,
                                                     .correct = 12,
                                                     .level = 1,
                                                     .language = 0});
    arena.services->session.commit();
    gui::MenuPage* main_menu = arena.frame->main_menu();
    main_menu->optionsList->SetSelection(2);
    json opened, list;
    auto driver = when_modal<gui::StatsDialog>([&](gui::StatsDialog& shown) {
        shown.Raise();
        expect_focus("table", "يعرض أفضل 10 طلاب.");
        opened = reader->ask("focus");
        struct Step {
            const char* role;
            const char* name;
        };
        for (const Step& step :
             {Step{"push button", "تصفير الإحصائيات"}, Step{"push button", "تصدير للمعلم"},
              Step{"push button", "إغلاق"},
              Step{"page tab", "أبطال الكيبورد"}, Step{"toggle button", "عرض الأبطال"},
              Step{"toggle button", "التحدي"}, Step{"toggle button", "المستوى"},
              Step{"toggle button", "اللغة"}, Step{"push button", "تطبيق الفلتر"},
              Step{"push button", "عرض الكل"}, Step{"table", "يعرض أفضل 10 طلاب."}}) {
            SCOPED_TRACE(step.name);
            press(&shown, WXK_TAB);
            expect_focus(step.role, step.name);
        }
        press(&shown, WXK_DOWN);
        pump_until([&] {
            list = reader->ask("focus");
            return !list.value("selected", json::array()).empty();
        });
        shown.EndModal(wxID_CANCEL);
    });
    main_menu->selected();
    EXPECT_EQ(driver->handled, 1);
    EXPECT_EQ(opened.value("window_role", json()), "dialog") << opened.dump();
    EXPECT_EQ(opened.value("window_name", json()), "مؤشر جولات زيربافو");
    // The current row reads as its cells.
    EXPECT_EQ(list.value("selected", json::array()),
              json::array({"1", "علي", "12", "تحدي الحروف", "المستوى المبتدئ", "العربية"}))
        << list.dump();
}

}  // namespace zerbavo::test
