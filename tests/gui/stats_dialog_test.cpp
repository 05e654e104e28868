// The statistics dialog in a real window, driven by the keys a user presses.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/imagpng.h>
#include <wx/dataobj.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include "arena_world.h"
#include "core/database/database.h"
#include "core/letter_practice.h"
#include "core/paths.h"
#include "core/progress.h"
#include "core/teacher_export.h"
#include "gui/accuracy_chart.h"
#include "core/stats.h"
#include "gui/main_gui.h"
#include "gui/stats_dialog.h"
#include "gui/text.h"
#include "platform/gui/toolkit.h"
#include "support/process.h"

namespace zerbavo::test {
namespace {

using database::Acheivment;
using database::RecordHistory;
using gui::StatsDialog;
using gui::to_utf8;
using stats::CHAMPION_VIEW_RECORDS;

// The two challenge names as the rounds store them. The dialog shows the stored name unchanged in
// the fourth column of a row, so the expected rows below spell out the same words.
const std::string LETTERS = "تحدي الحروف";
const std::string WORDS = "تحدي الكلمات";

// Reads the bytes unchanged, so two readings can be compared to prove that a database was left
// alone. A file that does not exist yet gives an empty string, not an error. The accessibility
// helpers lean on that when they poll for output their child process has not created yet.
std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The context menu key as the toolkit names it (on Windows WXK_MENU is the Alt key).
#ifdef __WXMSW__
constexpr int MENU_KEY = WXK_WINDOWS_MENU;
#else
constexpr int MENU_KEY = WXK_MENU;
#endif

// Chooses the item at `index` of the next popup menu, with the keys a user presses.
class MenuChooser : public wxTimer {
public:
    // Must be built before the key press or click that opens the menu, since it learns of the menu
    // from the open event. `index` counts from 0: in the champions menu 0 renames and 1 deletes.
    MenuChooser(StatsDialog* dialog, int index) : index_(index) {
        // GTK tells the dialog; Windows only the list the menu was opened on.
        for (wxWindow* window :
             {static_cast<wxWindow*>(dialog), static_cast<wxWindow*>(dialog->champions_list)})
            window->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
                open_ = true;
                // Skipped so that the event still reaches whatever other handlers the dialog and
                // the list have for it.
                event.Skip();
            });
        // A repeating timer rather than a direct call: the popup menu holds up the code that
        // opened it until an item is chosen, so the keys have to come from an event that fires
        // meanwhile.
        Start(50);
    }
    // Each tick does nothing until the menu has been reported open. The menu opens with no item
    // highlighted, so index 0 takes one Down and index 1 takes two before Return chooses the item.
    void Notify() override {
        if (!open_) return;
        // Stopped before typing, so the keys go out once. It also lets one test use several
        // choosers on the same dialog: an earlier one still hears later menus open, but its timer
        // no longer ticks, and just the newest one types.
        Stop();
        wxUIActionSimulator keys;
        for (int i = 0; i <= index_; ++i) keys.Char(WXK_DOWN);
        keys.Char(WXK_RETURN);
    }
    // Lets a test prove that no menu came up at all, which waiting for a choice could not show.
    bool opened() const { return open_; }

private:
    int index_;
    bool open_ = false;
};

// Drives the dialog against a database of its own. The error and question boxes are replaced by
// functions that write into `errors` and `questions`, so a test reads what the user would have
// been told and no box blocks it. Rounds are stored first, then the dialog is opened, since it
// shows what the session holds at that time.
class StatsDialogTest : public ::testing::Test {
protected:
    // Both functions reach members declared further down, which are built after the arena, so they
    // may be called only once the whole fixture exists.
    ArenaWorld arena{
        {.presenters = {
             .error = [this](wxWindow*,
                             const wxString& message) { errors.push_back(to_utf8(message)); },
             .question =
                 [this](wxWindow*, const wxString& message, const wxString&) {
                     // Noted before the answer is given, so the size of `questions` counts how
                     // often the dialog has asked, whatever the answer was. Tests wait on that
                     // count.
                     questions.push_back(to_utf8(message));
                     return answer_yes;
                 },
         }}};
    // open() gives the dialog this same session, so a test can check the outcome of a key press
    // directly in the tables.
    database::Session& session = arena.services->session;
    std::vector<std::string> errors;
    std::vector<std::string> questions;
    // Read at the moment of each question, so a test can refuse first and agree later with the
    // same dialog open.
    bool answer_yes = true;
    // Where the teachers' export writes.
    TempDir documents;

    // Stores one finished round and returns the stored row, whose id the rename and delete tests
    // look up afterwards. There are always two more questions than correct answers: 12 correct
    // means 14 questions. The accuracy figures expected on the progress page follow from that.
    Acheivment round(const std::string& name, std::optional<std::string> student, int level,
                     int language, int correct, int scores = 90) {
        auto row = session.add(Acheivment{.name = name,
                                          .student_name = std::move(student),
                                          .questions = correct + 2,
                                          .scores = scores,
                                          .avrage = 1.0,
                                          .correct = correct,
                                          .level = level,
                                          .language = language});
        session.commit();
        return row;
    }
    // Adds a line to the record history alone, without a round. A test that wants a champion who
    // also holds the record must call round() with the same name, level, language and number of
    // correct answers.
    void record_broken(const std::string& holder, int record, int level = 1, int language = 0) {
        session.add(RecordHistory{.challenge_name = LETTERS,
                                  .level = level,
                                  .language = language,
                                  .new_holder = holder,
                                  .new_record = record});
        session.commit();
    }
    // Holders in the order the session returns the history, repeats included, so a test sees which
    // of several lines with the same name was changed.
    std::vector<std::string> holders() {
        std::vector<std::string> names;
        for (const auto& row : session.select_history()) names.push_back(row.new_holder);
        return names;
    }

    // Open beside the main window, not modally, so the test drives it as a user would.
    StatsDialog* open() { return open(documents.path()); }
    // The dialog is made with `new` and belongs to the toolkit, so a test ends it with close() and
    // does not delete it. The wait for pages_shown() lets a test read the list at once. The report
    // is not waited for, as it goes into its control when its page is shown.
    StatsDialog* open(const std::filesystem::path& documents_folder) {
        auto* dialog = new StatsDialog(
            arena.frame, session, arena.services->presenters,
            [this] { return stats::start_stats_summary(session); }, &gui::MainPanel::reset_stats,
            documents_folder);
        dialog->Show();
        dialog->Raise();
        dialog->champions_list->SetFocus();
        pump(100);
        // An EXPECT because the function returns a value; the ASSERT forms work only in functions
        // that return void.
        EXPECT_TRUE(pump_until([dialog] { return dialog->pages_shown(); }));
        return dialog;
    }
    void close(StatsDialog* dialog) {
        // Destroy() on a top-level window puts the deletion off until the event loop is idle, so
        // the loop is run briefly to let it happen before the fixture's session goes away.
        dialog->Destroy();
        pump(20);
    }

    // The list as the user reads it: each row's columns joined by " | ".
    static std::vector<std::string> rows(StatsDialog* dialog) {
        // Takes the texts from the control and not from the database, so a stale list shows up as
        // a difference. The separator goes before each column but the first: six columns give five
        // separators, even where the cells are empty.
        std::vector<std::string> lines;
        auto* list = dialog->champions_list;
        for (unsigned row = 0; row < static_cast<unsigned>(list->GetItemCount()); ++row) {
            std::string line;
            for (unsigned column = 0; column < list->GetColumnCount(); ++column)
                line += (column ? " | " : "") + to_utf8(list->GetTextValue(row, column));
            lines.push_back(line);
        }
        return lines;
    }
    // The report as the user reads it, on its page; the page and the focus are then put back.
    static std::string report_text(StatsDialog* dialog) {
        // The focus and the page are remembered before the turn, because showing page 0 can move
        // both. SetSelection is used since it sends the page-change events, which ChangeSelection
        // would not, and the report is filled in when its page is shown. The focus is restored
        // last, after the page that holds it is visible again.
        wxWindow* focus = wxWindow::FindFocus();
        const int page = dialog->notebook->GetSelection();
        dialog->notebook->SetSelection(0);
        const std::string text = to_utf8(dialog->summary_text->GetValue());
        dialog->notebook->SetSelection(page);
        if (focus) focus->SetFocus();
        return text;
    }
    static std::string label(StatsDialog* dialog) {
        return to_utf8(dialog->champions_filter_label->GetLabel());
    }
    static bool list_has_focus(StatsDialog* dialog) {
        // Climbs from the focused window through its parents, because the list is a composite
        // control and the focus may sit on a window inside it.
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == dialog->champions_list) return true;
        return false;
    }
    // A real key press on the focused control.
    static void key(StatsDialog* dialog, int code, int modifiers = wxMOD_NONE) {
        // The simulator sends keys to whichever window the desktop has active, so the dialog is
        // raised and given a moment first. The longer wait afterwards lets the key arrive and its
        // handler run before the test looks at the result.
        dialog->Raise();
        pump(20);
        wxUIActionSimulator().Char(code, modifiers);
        pump(100);
    }
};

TEST_F(StatsDialogTest, OpensFromTheMainMenuAndClosesWithEscape) {
    round(LETTERS, "علي", 1, 0, 12);
    auto* main_menu = dynamic_cast<gui::MenuPage*>(arena.frame->main_menu());
    main_menu->optionsList->SetSelection(2);
    // The checks run inside a callback while selected() is blocked in the modal dialog. If the
    // dialog never opened, none of them would run and the test would pass in silence; this flag
    // rules that out.
    bool checked = false;
    auto driver = when_modal<StatsDialog>([&](StatsDialog& dialog) {
        EXPECT_EQ(to_utf8(dialog.GetTitle()), "مؤشر جولات زيربافو");
        EXPECT_EQ(dialog.GetParent(), arena.frame);
        EXPECT_EQ(dialog.notebook->GetSelection(), 1);
        EXPECT_EQ(to_utf8(dialog.notebook->GetPageText(0)), "الإحصائيات التفصيلية");
        EXPECT_EQ(rows(&dialog), std::vector<std::string>{
                                     "1 | علي | 12 | تحدي الحروف | المستوى المبتدئ | العربية"});
        EXPECT_TRUE(list_has_focus(&dialog));
        EXPECT_EQ(report_text(&dialog), stats::build_stats_summary(session));
        EXPECT_EQ(dialog.GetLayoutDirection(), wxLayout_RightToLeft);
        checked = true;
        // Escape comes last because it ends the modal loop. Without it selected() would not return
        // and the test would hang.
        send_key(wxWindow::FindFocus(), WXK_ESCAPE);
    });
    main_menu->selected();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(main_menu->IsShown()) << "the main menu stays behind it";
}

// The native controls that show text, inside `top`, whose text is not laid out right to left
// (the notebook's tabs hold Arabic only and keep the toolkit's own styles).
std::vector<std::string> left_to_right_texts(wxWindow* top) {
    std::vector<std::string> found;
    // Windows still to visit. Children are pushed as their parent is taken off, so the whole tree
    // below `top` is covered without recursion, `top` itself included.
    std::vector<wxWindow*> pending{top};
    while (!pending.empty()) {
        wxWindow* window = pending.back();
        pending.pop_back();
        for (wxWindow* child : window->GetChildren()) pending.push_back(child);
        const bool shows_text = dynamic_cast<wxStaticText*>(window) ||
                                dynamic_cast<wxTextCtrl*>(window) ||
                                dynamic_cast<wxChoice*>(window) ||
                                dynamic_cast<wxListBox*>(window) || dynamic_cast<wxButton*>(window);
        // Offenders are collected as class name and label instead of being counted, so comparing
        // with an empty list prints exactly which controls are wrong.
        if (shows_text && !platform::reads_right_to_left(window))
            found.push_back(to_utf8(window->GetClassInfo()->GetClassName()) + " \"" +
                            to_utf8(window->GetLabel()) + "\"");
    }
    return found;
}

// Texts that mix Arabic with Latin and figures read right to left everywhere (each control's own
// reading order, each paragraph of the report), and stay exactly as they were built: no marks.
TEST_F(StatsDialogTest, EveryTextReadsRightToLeftAndKeepsItsCharacters) {
    // One Latin and one Arabic name, at different levels and languages, so that the rows and the
    // report contain mixed text.
    round(LETTERS, "Ali", 1, 0, 12);
    round(LETTERS, "سارة", 2, 1, 20);
    EXPECT_EQ(left_to_right_texts(arena.frame), std::vector<std::string>{}) << "the main window";
    bool checked = false;
    auto driver = when_modal<StatsDialog>([&](StatsDialog& dialog) {
        // An exact comparison with the text as it was built: a direction mark added on the way
        // into the control would make the two differ, even though it cannot be seen.
        EXPECT_EQ(report_text(&dialog), stats::build_stats_summary(session));
        EXPECT_EQ(left_to_right_texts(&dialog), std::vector<std::string>{});
        checked = true;
        send_key(wxWindow::FindFocus(), WXK_ESCAPE);
    });
    auto* main_menu = dynamic_cast<gui::MenuPage*>(arena.frame->main_menu());
    main_menu->optionsList->SetSelection(2);
    main_menu->selected();
    EXPECT_TRUE(checked);
}

// The report is megabytes at years of rounds: the dialog and its list come first, the report
// goes into its control when its page is shown, and that page is never shown without it; a
// report that cannot be read says why in a box.
TEST_F(StatsDialogTest, TheListComesFirstAndTheReportWithItsPage) {
    round(LETTERS, "علي", 1, 0, 12);
    // Stands in for a report that takes long to build: its future is not ready until the thread
    // below sets a value. A promise hands out its future once and throws on a second request, so
    // the dialog must also ask for its report just once.
    std::promise<std::string> slow;
    auto* dialog = new StatsDialog(
        arena.frame, session, arena.services->presenters, [&] { return slow.get_future(); },
        [](StatsDialog&) {}, documents.path());
    dialog->Show();
    dialog->Raise();
    dialog->champions_list->SetFocus();
    EXPECT_TRUE(pump_until([&] { return dialog->pages_shown(); }));
    EXPECT_TRUE(dialog->IsShownOnScreen());
    EXPECT_EQ(rows(dialog),
              std::vector<std::string>{"1 | علي | 12 | تحدي الحروف | المستوى المبتدئ | العربية"});
    EXPECT_TRUE(list_has_focus(dialog));
    EXPECT_NE(to_utf8(dialog->hard_letters_text->GetValue()), "");
    // The list, the focus and the hard letters page are checked while the report is still pending,
    // which proves that none of them waits for it.
    EXPECT_FALSE(dialog->report_read());
    EXPECT_EQ(to_utf8(dialog->summary_text->GetValue()), "");

    std::string on_turning;
    // Notes what the report control holds at the moment the page has turned. Handlers bound later
    // run first, so the text must have been put there before this event, and not by a handler that
    // runs after this one.
    dialog->notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [&](wxBookCtrlEvent& event) {
        on_turning = to_utf8(dialog->summary_text->GetValue());
        event.Skip();
    });
    // The value arrives 200 ms after the thread starts, while the main thread is inside
    // SetSelection. If turning the page did not wait for the report, `on_turning` would still be
    // empty when it is compared.
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        slow.set_value("التقرير\nسطره الثاني");
    });
    dialog->notebook->SetSelection(0);
    reader.join();
    EXPECT_EQ(on_turning, "التقرير\nسطره الثاني");
    EXPECT_TRUE(dialog->report_shown());
    close(dialog);

    std::promise<std::string> failing;
    // The future is ready from the start but throws when it is read, as a failed query would. The
    // error stays unseen until the page that needs the report is turned to, hence the check for no
    // errors before that and for exactly one after.
    failing.set_exception(std::make_exception_ptr(database::StoreError("تعذر قراءة الملف.", "")));
    dialog = new StatsDialog(
        arena.frame, session, arena.services->presenters, [&] { return failing.get_future(); },
        [](StatsDialog&) {}, documents.path());
    dialog->Show();
    pump(100);
    EXPECT_EQ(errors, std::vector<std::string>{});
    dialog->notebook->SetSelection(0);
    EXPECT_EQ(errors, std::vector<std::string>{"تعذر قراءة الملف."});
    EXPECT_TRUE(dialog->IsShown()) << "the list is still of use";
    close(dialog);
}

TEST_F(StatsDialogTest, ViewsFiltersAndShowAll) {
    // Ali has two rounds, 20 right in letters and 25 in words. The opening view lists each student
    // once with the best round, so his 20 does not appear and the order is 25, 18, 9. Level 7 has
    // no name and is shown as its number.
    round(LETTERS, "علي", 1, 0, 20);
    round(WORDS, "علي", 2, 0, 25);
    round(WORDS, "منى", 2, 1, 18);
    round(WORDS, "سارة", 7, 0, 9);
    StatsDialog* dialog = open();
    EXPECT_EQ(label(dialog), "يعرض أفضل 10 طلاب.");
    EXPECT_EQ(rows(dialog), (std::vector<std::string>{
                                "1 | علي | 25 | تحدي الكلمات | المستوى المتوسط | العربية",
                                "2 | منى | 18 | تحدي الكلمات | المستوى المتوسط | الإنجليزية",
                                "3 | سارة | 9 | تحدي الكلمات | 7 | العربية",
                            }));

    // A filter waits for its apply; a view change applies the filters as they stand.
    dialog->challenge_filter->SetSelection(2);
    dialog->level_filter->SetSelection(2);
    // Setting a selection from code sends no event, and a filter alone changes nothing until it is
    // applied, so the three rows are still there.
    EXPECT_EQ(rows(dialog).size(), 3u);
    dialog->champion_view->SetSelection(CHAMPION_VIEW_RECORDS);
    // As SetSelection is silent, the event a user's choice would send is built by hand. The view
    // change then applies the waiting filters too: words at level 2 leaves the rounds with 25 and
    // 18.
    wxCommandEvent choice(wxEVT_CHOICE, dialog->champion_view->GetId());
    choice.SetInt(CHAMPION_VIEW_RECORDS);
    choice.SetEventObject(dialog->champion_view);
    dialog->champion_view->GetEventHandler()->ProcessEvent(choice);
    EXPECT_EQ(label(dialog), "يعرض أقوى المتنافسين في تحدي الكلمات المستوى المتوسط.");
    EXPECT_EQ(rows(dialog).size(), 2u);
    EXPECT_TRUE(list_has_focus(dialog));

    dialog->language_filter->SetSelection(2);
    dialog->apply_filter_button->SetFocus();
    key(dialog, WXK_SPACE);
    EXPECT_EQ(label(dialog),
              "يعرض أقوى المتنافسين في تحدي الكلمات المستوى المتوسط لغة الإنجليزية.");
    EXPECT_EQ(
        rows(dialog),
        (std::vector<std::string>{"1 | منى | 18 | تحدي الكلمات | المستوى المتوسط | الإنجليزية"}));

    dialog->clear_filter_button->SetFocus();
    key(dialog, WXK_SPACE);
    EXPECT_EQ(dialog->champion_view->GetSelection(), CHAMPION_VIEW_RECORDS) << "the view stays";
    for (wxChoice* filter :
         {dialog->challenge_filter, dialog->level_filter, dialog->language_filter})
        EXPECT_EQ(filter->GetSelection(), 0);
    EXPECT_EQ(label(dialog), "يعرض أبطال كل تحدي حسب المستوى واللغة.");
    // With the filters cleared, the records view has one best row for each challenge, level and
    // language: letters 1 Arabic with 20, words 2 Arabic with 25 and words 2 English with 18.
    EXPECT_EQ(rows(dialog).size(), 3u) << "one champion per level; level 7 has none";
    EXPECT_TRUE(list_has_focus(dialog));
    close(dialog);
}

TEST_F(StatsDialogTest, AnEmptyListOffersNothingToChange) {
    StatsDialog* dialog = open();
    EXPECT_EQ(rows(dialog), std::vector<std::string>{
                                "لا يوجد | لا توجد أرقام قياسية موثقة حتى الآن |  |  |  | "});
    int dialogs = 0;
    auto driver = when_modal<wxTextEntryDialog>([&](wxTextEntryDialog& entry) {
        ++dialogs;
        entry.EndModal(wxID_CANCEL);
    });
    // No menu is expected. If one did open, the chooser would pick rename, so the mistake would
    // show both in opened() and in the count of dialogs, and the menu would not stay up and block
    // the test.
    MenuChooser menu(dialog, 0);
    dialog->champions_list->SelectRow(0);
    key(dialog, WXK_RETURN);
    key(dialog, MENU_KEY);
    key(dialog, WXK_F10, wxMOD_SHIFT);
    // Something that should not happen cannot be waited for, so a fixed time is given for a late
    // dialog or menu to appear.
    pump(200);
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(menu.opened());
    close(dialog);
}

TEST_F(StatsDialogTest, RenameFromTheMenuKeyAndByEnter) {
    const auto ali = round(LETTERS, "علي", 1, 0, 12);
    round(LETTERS, "منى", 1, 0, 10);
    // Two history lines for the same holder, of which only the first matches the round's 12
    // correct answers. After the rename the line with 9 must still carry the old name, so the
    // change follows the record and not merely the name.
    record_broken("علي", 12);
    record_broken("علي", 9);
    StatsDialog* dialog = open();
    // Opening the dialog may leave a row selected, which would hide the case under test: the menu
    // key with no selection.
    dialog->champions_list->UnselectAll();
    ASSERT_EQ(dialog->champions_list->GetSelectedRow(), wxNOT_FOUND);

    // The menu key with nothing selected takes the first entry; its first item renames.
    std::string offered;
    // The callback is registered before the key press, because the entry dialog is modal and
    // nothing after key() could close it. The blanks around the typed name must be gone in the
    // stored one.
    auto entry = when_modal<wxTextEntryDialog>([&](wxTextEntryDialog& shown) {
        offered = to_utf8(shown.GetValue());
        EXPECT_EQ(to_utf8(shown.GetTitle()), "تغيير الاسم");
        shown.SetValue(wxString::FromUTF8("  علي حسن "));
        shown.EndModal(wxID_OK);
    });
    MenuChooser menu(dialog, 0);
    key(dialog, MENU_KEY);
    ASSERT_TRUE(pump_until([&] { return entry->handled == 1; }));
    pump(100);
    EXPECT_EQ(offered, "علي");
    EXPECT_EQ(session.find_acheivment(ali.id)->student_name, "علي حسن");
    EXPECT_EQ(holders(), (std::vector<std::string>{"علي حسن", "علي"}));
    EXPECT_EQ(rows(dialog)[0], "1 | علي حسن | 12 | تحدي الحروف | المستوى المبتدئ | العربية");
    EXPECT_NE(report_text(dialog).find("12 لصاحبه: علي حسن"), std::string::npos)
        << "the report is built again";
    EXPECT_TRUE(list_has_focus(dialog));

    // Enter on the second entry; blanks store the unnamed student. A cancel changes nothing.
    auto blank = when_modal<wxTextEntryDialog>([&](wxTextEntryDialog& shown) {
        shown.SetValue(" \t ");
        shown.EndModal(wxID_OK);
    });
    key(dialog, WXK_DOWN);
    key(dialog, WXK_RETURN);
    ASSERT_TRUE(pump_until([&] { return blank->handled == 1; }));
    EXPECT_EQ(rows(dialog)[1], "2 | غير مسمى | 10 | تحدي الحروف | المستوى المبتدئ | العربية");

    // The whole table is compared before and after the cancel, so a change to another row would be
    // caught as well.
    const auto before = session.select();
    auto cancel = when_modal<wxTextEntryDialog>(
        [&](wxTextEntryDialog& shown) { shown.EndModal(wxID_CANCEL); });
    key(dialog, WXK_RETURN);
    ASSERT_TRUE(pump_until([&] { return cancel->handled == 1; }));
    EXPECT_EQ(session.select(), before);
    EXPECT_TRUE(list_has_focus(dialog));
    close(dialog);
}

TEST_F(StatsDialogTest, DeleteAsksFirstAndTakesTheRecordsHistory) {
    const auto ali = round(LETTERS, "علي", 1, 0, 12);
    // A better and a worse round in the same challenge, level and language. The records view shows
    // one row for the group, the 12, and deleting it must bring up the 10. That round has no
    // student, which the list and the question both show as undocumented.
    round(LETTERS, std::nullopt, 1, 0, 10);
    record_broken("علي", 12);
    // The same record number at the same level but in the other language. It must survive the
    // deletion, which shows that the language counts when history lines are matched.
    record_broken("منى", 12, 1, 1);
    StatsDialog* dialog = open();
    dialog->champion_view->SetSelection(CHAMPION_VIEW_RECORDS);
    dialog->onApplyChampionFilter(*std::make_unique<wxCommandEvent>());
    ASSERT_EQ(rows(dialog).size(), 1u);

    // First the refusal: the question names the champion, the round stays in the database and the
    // focus returns to the list.
    answer_yes = false;
    dialog->champions_list->SelectRow(0);
    MenuChooser no(dialog, 1);
    key(dialog, WXK_F10, wxMOD_SHIFT);
    ASSERT_TRUE(pump_until([&] { return questions.size() == 1; }));
    EXPECT_EQ(questions[0], "هل تريد حذف إنجاز علي من قائمة الأبطال؟");
    EXPECT_TRUE(session.find_acheivment(ali.id));
    EXPECT_TRUE(list_has_focus(dialog));

    answer_yes = true;
    MenuChooser yes(dialog, 1);
    key(dialog, MENU_KEY);
    ASSERT_TRUE(pump_until([&] { return questions.size() == 2; }));
    pump(100);
    EXPECT_FALSE(session.find_acheivment(ali.id));
    EXPECT_EQ(holders(), std::vector<std::string>{"منى"});
    EXPECT_EQ(
        rows(dialog),
        std::vector<std::string>{"1 | غير موثق | 10 | تحدي الحروف | المستوى المبتدئ | العربية"})
        << "the group's next best";

    MenuChooser unnamed(dialog, 1);
    key(dialog, MENU_KEY);
    ASSERT_TRUE(pump_until([&] { return questions.size() == 3; }));
    EXPECT_EQ(questions[2], "هل تريد حذف إنجاز غير موثق من قائمة الأبطال؟");
    close(dialog);
}

TEST_F(StatsDialogTest, RightClickOpensTheMenuForTheClickedRow) {
    round(LETTERS, "علي", 1, 0, 12);
    round(LETTERS, "منى", 1, 0, 10);
    // The answer is no, as the test is about which row the menu acts on: the name in the question
    // tells that without deleting anything. The second row is clicked, so a menu that acted on the
    // first row would ask about the wrong student.
    answer_yes = false;
    StatsDialog* dialog = open();
    auto* list = dialog->champions_list;
    const wxRect row = list->GetItemRect(list->RowToItem(1));
    // GTK's native list gives the rectangle in the rows' own window, below the header; the
    // generic one (Windows) in the whole control's.
#ifdef __WXGTK__
    wxWindow* const rows_origin = list->GetMainWindow();
#else
    wxWindow* const rows_origin = list;
#endif
    const wxPoint point =
        rows_origin->ClientToScreen(row.GetPosition() + wxPoint(row.width / 2, row.height / 2));
    MenuChooser menu(dialog, 1);
    wxUIActionSimulator mouse;
    mouse.MouseMove(point);
    // Lets the pointer's move be handled first, so that the click lands on the row and not where
    // the pointer was before.
    pump(50);
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(pump_until([&] { return !questions.empty(); }));
    EXPECT_EQ(questions[0], "هل تريد حذف إنجاز منى من قائمة الأبطال؟");
    EXPECT_EQ(list->GetSelectedRow(), 1);
    close(dialog);
}

TEST_F(StatsDialogTest, AFailedChangeShowsTheErrorAndLeavesTheFile) {
    round(LETTERS, "علي", 1, 0, 12);
    record_broken("علي", 12);
    StatsDialog* dialog = open();
    {
        // A second connection plants triggers that make SQLite refuse one statement of each
        // change: the history update of a rename and the round deletion of a delete. Anything else
        // done in the same transaction must then be undone. The block closes the connection before
        // the file is read.
        SQLite::Database other(arena.database.string(), SQLite::OPEN_READWRITE);
        other.exec(
            "CREATE TRIGGER refuse_rename BEFORE UPDATE ON record_history "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
            "CREATE TRIGGER refuse_delete BEFORE DELETE ON acheivements "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    // Taken after the triggers were created, since creating them changes the file. From here on a
    // single differing byte means that a failed change left something behind.
    const std::string before = file_bytes(arena.database);
    const auto shown = rows(dialog);

    auto entry = when_modal<wxTextEntryDialog>([&](wxTextEntryDialog& shown_entry) {
        shown_entry.SetValue("Sara");
        shown_entry.EndModal(wxID_OK);
    });
    dialog->champions_list->SelectRow(0);
    key(dialog, WXK_RETURN);
    ASSERT_TRUE(pump_until([&] { return errors.size() == 1; }));
    MenuChooser menu(dialog, 1);
    key(dialog, MENU_KEY);
    ASSERT_TRUE(pump_until([&] { return errors.size() == 2; }));
    EXPECT_EQ(errors,
              (std::vector<std::string>{"تعذر تغيير الاسم الآن.", "تعذر حذف صاحب الإنجاز الآن."}));
    // A failed change must also end its transaction, or the next one through this session would
    // begin inside the old one.
    EXPECT_FALSE(session.in_transaction());
    EXPECT_EQ(file_bytes(arena.database), before);
    EXPECT_EQ(rows(dialog), shown);
    EXPECT_EQ(holders(), std::vector<std::string>{"علي"});
    EXPECT_TRUE(list_has_focus(dialog));
    close(dialog);
}

TEST_F(StatsDialogTest, ResetWithNoAndWithYes) {
    round(LETTERS, "علي", 1, 0, 12);
    record_broken("علي", 12);
    // Together with the round and the history line this puts a row into each of the three tables
    // checked after the reset, so one that was missed would show.
    session.add(database::GoldPoint{.points = 3});
    session.commit();
    StatsDialog* dialog = open();
    const std::string report = report_text(dialog);

    // From the champions page, whose report is out of sight, the focus goes back to the list;
    // from the report page to the report.
    answer_yes = false;
    dialog->reset_button->SetFocus();
    key(dialog, WXK_SPACE);
    ASSERT_EQ(questions,
              std::vector<std::string>{"هل تريد تصفير جميع الإحصائيات والنقاط الذهبية؟"});
    EXPECT_EQ(session.select().size(), 1u);
    EXPECT_TRUE(list_has_focus(dialog));
    dialog->notebook->SetSelection(0);
    dialog->reset_button->SetFocus();
    key(dialog, WXK_SPACE);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(wxWindow::FindFocus(), dialog->summary_text);

    // A reset that fails is rolled back whole.
    {
        // Only the history deletion is refused, so rounds and gold points deleted in the same
        // reset have to come back. The file comparison below covers all of them at once.
        SQLite::Database other(arena.database.string(), SQLite::OPEN_READWRITE);
        other.exec(
            "CREATE TRIGGER refuse BEFORE DELETE ON record_history "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    const std::string before = file_bytes(arena.database);
    answer_yes = true;
    dialog->reset_button->SetFocus();
    key(dialog, WXK_SPACE);
    EXPECT_EQ(errors, std::vector<std::string>{"تعذر تصفير الإحصائيات الآن."});
    EXPECT_EQ(file_bytes(arena.database), before);
    EXPECT_EQ(to_utf8(dialog->summary_text->GetValue()), report);
    {
        SQLite::Database other(arena.database.string(), SQLite::OPEN_READWRITE);
        // With the trigger gone and the answer still yes, the same button now succeeds, which
        // shows that the earlier failure left the dialog and the session usable.
        other.exec("DROP TRIGGER refuse");
    }

    dialog->reset_button->SetFocus();
    key(dialog, WXK_SPACE);
    EXPECT_TRUE(session.select().empty());
    EXPECT_TRUE(session.select_goldpoints().empty());
    EXPECT_TRUE(session.select_history().empty());
    EXPECT_EQ(to_utf8(dialog->summary_text->GetValue()), stats::build_stats_summary(session));
    EXPECT_EQ(rows(dialog).size(), 1u);
    // rfind with position 0 can match only at the start, so a result of 0 means that the row
    // begins with the text. This is the placeholder row an empty list shows.
    EXPECT_EQ(rows(dialog)[0].rfind("لا يوجد |", 0), 0u);
    EXPECT_EQ(dialog->notebook->GetSelection(), 0) << "the page stays";
    EXPECT_EQ(wxWindow::FindFocus(), dialog->summary_text);
    close(dialog);
}

TEST_F(StatsDialogTest, TheHardLettersPageShowsTheConfusedLettersCopiesThemAndIsReset) {
    letter_practice::AnswerLog log(letter_practice::ROUND_SOURCE, 0);
    // Three wrong tries at one letter and then the right one, as for a learner who finds the key
    // at the fourth press. They count as one answer, not right at the first try: 0 correct out of
    // 1, with the confusion listed once.
    for (int i = 0; i < 3; ++i) log.record("ة", "ه", false);
    log.record("ة", "ة", true);
    log.save(session);
    StatsDialog* dialog = open();
    EXPECT_EQ(to_utf8(dialog->notebook->GetPageText(2)), "الحروف الصعبة");
    const std::string text = to_utf8(dialog->hard_letters_text->GetValue());
    EXPECT_EQ(text, letter_practice::hard_letters_report(session.select_letter_answers(20)));
    // The confusion typed three times before the right letter shows once.
    EXPECT_NE(text.find("الحرف ة (إجابات قليلة): صحيح 0 من إجابة واحدة، والدقة الموزونة 0%. "
                        "كُتب بدلًا منه: ه مرة واحدة."),
              std::string::npos);

    dialog->notebook->SetSelection(2);
    dialog->copy_hard_letters_button->SetFocus();
    key(dialog, WXK_SPACE);
    wxTextDataObject copied;
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->GetData(copied);
    // The clipboard is shared by the whole desktop and stays locked while open, so it is closed as
    // soon as the text has been taken.
    wxTheClipboard->Close();
    EXPECT_EQ(to_utf8(copied.GetText()), text);
    EXPECT_EQ(wxWindow::FindFocus(), dialog->hard_letters_text);

    answer_yes = true;
    dialog->reset_button->SetFocus();
    key(dialog, WXK_SPACE);
    // The reset reaches the letter answers as well as the rounds, and the page must say so at once
    // without the dialog being opened again.
    EXPECT_TRUE(session.select_letter_answers().empty());
    EXPECT_NE(to_utf8(dialog->hard_letters_text->GetValue()).find("لا توجد إجابات بعد."),
              std::string::npos);
    EXPECT_EQ(wxWindow::FindFocus(), dialog->hard_letters_text);
    close(dialog);
}

TEST_F(StatsDialogTest, TheProgressPageShowsEachStudentsRoundsCopiesThemAndFollowsARename) {
    // Six rounds with 10 to 15 correct of 12 to 17 questions. The last five give 65 of 75, which
    // is 86.67% and is shown as 86, so the figure is cut and not rounded; the one before gives 10
    // of 12, or 83%.
    for (int i = 0; i < 6; ++i) round(LETTERS, "هدى", 3, 0, 10 + i);
    StatsDialog* dialog = open();
    EXPECT_EQ(to_utf8(dialog->notebook->GetPageText(3)), "التقدم عبر الوقت");
    const std::string text = to_utf8(dialog->progress_text->GetValue());
    EXPECT_EQ(text, progress::progress_report(session));
    // 11 to 15 right at the first try of 13 to 17 items (65 of 75), against 10 of 12.
    EXPECT_NE(text.find("\nالطالب: هدى\nالعربية: دقتك في آخر 5 جولات 86%، وكانت 83% في الجولة "
                        "التي قبلها."),
              std::string::npos)
        << text;

    dialog->notebook->SetSelection(3);
    dialog->focus_report();
    EXPECT_EQ(wxWindow::FindFocus(), dialog->progress_text);
    dialog->copy_progress_button->SetFocus();
    key(dialog, WXK_SPACE);
    wxTextDataObject copied;
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->GetData(copied);
    wxTheClipboard->Close();
    EXPECT_EQ(to_utf8(copied.GetText()), text);
    EXPECT_EQ(wxWindow::FindFocus(), dialog->progress_text);

    // A teacher's correction of a name reaches this page with the report.
    const auto rows = session.select();
    // Renamed directly in the store, behind the dialog's back, so the page still holds the old
    // name until refresh_stats() rebuilds it.
    ASSERT_TRUE(stats::rename_champion(session, rows.back().id, "هدى سالم"));
    dialog->refresh_stats();
    EXPECT_NE(to_utf8(dialog->progress_text->GetValue()).find("الطالب: هدى سالم"),
              std::string::npos);
    close(dialog);
}

TEST_F(StatsDialogTest, TheExportWritesTheTablesAndTheChartIntoANewFolderAndSaysWhere) {
    // A name with a comma and quotation marks, the characters that have a meaning of their own in
    // a CSV file.
    round(LETTERS, "سالم, \"الصغير\"", 1, 0, 12, 80);
    round(WORDS, "منى", 2, 1, 9, 60);
    round(LETTERS, "سالم, \"الصغير\"", 1, 0, 14, 95);
    StatsDialog* dialog = open();
    dialog->export_button->SetFocus();
    key(dialog, WXK_SPACE);
    ASSERT_EQ(errors, std::vector<std::string>{});

    // Each export makes a folder of its own below the documents folder, so exactly one entry is
    // expected, and its name is taken from the disk instead of being guessed.
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(documents.path()))
        folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    const auto folder = folders[0];
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.insert(paths::to_utf8(entry.path().filename()));
    EXPECT_EQ(files,
              (std::set<std::string>{"accuracy.png", "answers.csv", "records.csv", "rounds.csv"}));
    EXPECT_EQ(file_bytes(folder / "rounds.csv"), teacher_export::rounds_csv(session.select()));

    // The chart decodes to its size and holds both lines.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxImage chart;
    ASSERT_TRUE(
        chart.LoadFile(gui::to_wx(paths::to_utf8(folder / "accuracy.png")), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(chart.GetWidth(), gui::CHART_WIDTH);
    EXPECT_EQ(chart.GetHeight(), gui::CHART_HEIGHT);
    // Looks for one pixel of exactly this colour. The image data has three bytes for each pixel,
    // red, green and blue, so pixel i starts at byte 3 * i.
    const auto has_colour = [&](int r, int g, int b) {
        const unsigned char* data = chart.GetData();
        for (long i = 0; i < static_cast<long>(chart.GetWidth()) * chart.GetHeight(); ++i)
            if (data[3 * i] == r && data[3 * i + 1] == g && data[3 * i + 2] == b) return true;
        return false;
    };
    EXPECT_TRUE(has_colour(0, 90, 180));  // letters
    EXPECT_TRUE(has_colour(200, 80, 0));  // words

    const std::string done = teacher_export::done_message(folder);
    // The label must begin with the first 40 bytes of the message, while the spoken text must
    // contain all of it. The cut counts bytes, not letters, which does not matter to a comparison
    // by bytes.
    EXPECT_EQ(to_utf8(dialog->export_label->GetLabel()).find(done.substr(0, 40)), 0u);
    EXPECT_THAT(*arena.spoken, ::testing::Contains(done));
    EXPECT_EQ(wxWindow::FindFocus(), dialog->export_button);
    close(dialog);
}

TEST_F(StatsDialogTest, AnExportWithoutADocumentsFolderSaysSoAndWritesNothing) {
    // The folder is given but never created. The export must report that instead of making it, and
    // must not write into the parent folder either, which therefore stays empty.
    const auto missing = documents / "missing";
    StatsDialog* dialog = open(missing);
    dialog->export_button->SetFocus();
    key(dialog, WXK_SPACE);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("تعذر إنشاء مجلد التصدير في ", 0), 0u) << errors[0];
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(std::filesystem::is_empty(documents.path()));
    EXPECT_EQ(to_utf8(dialog->export_label->GetLabel()), "");
    close(dialog);
}

}  // namespace
}  // namespace zerbavo::test

namespace zerbavo::test {
namespace {

#ifndef _WIN32  // at-spi is the Linux desktop's accessibility bus
// What a screen reader finds in the dialog, read through at-spi by a helper beside this
// program. Runs where the suite provides the helper and a session bus (the accessibility entry
// of ctest); elsewhere there is no accessibility bus to read from.
class StatsDialogAccessibility : public StatsDialogTest {
protected:
    using Control = std::pair<std::string, std::string>;  // role, name
    // What one run of the reader told. An empty `error` means that the run succeeded, so tests
    // check it before trusting the lists.
    struct Reading {
        std::vector<Control> controls;
        std::vector<std::string> rows;
        std::vector<Control> focus;
        std::string error;
    };

    // The reader's lines in `output`, once `finished` holds for them.
    static Reading parse(const std::string& text) {
        // A line is a kind, a tab and the rest; for a control or a focus the rest is a role, a tab
        // and a name. So "control", "push button", "إغلاق" becomes that pair, and a missing name
        // becomes an empty one. A row is kept whole. Lines of other kinds, such as "ready" and
        // "end", are passed over.
        Reading reading;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const auto tab = line.find('\t');
            const std::string kind = line.substr(0, tab);
            const std::string rest = tab == std::string::npos ? "" : line.substr(tab + 1);
            const auto second = rest.find('\t');
            const Control control{rest.substr(0, second),
                                  second == std::string::npos ? "" : rest.substr(second + 1)};
            if (kind == "control")
                reading.controls.push_back(control);
            else if (kind == "focus")
                reading.focus.push_back(control);
            else if (kind == "row")
                reading.rows.push_back(rest);
            else if (kind == "error")
                reading.error = rest;
        }
        return reading;
    }

    // Starts the helper on the window with this process id and title. ZERBAVO_READ_TREE must be
    // set, as a string cannot be built from a null pointer; the test skips itself before it gets
    // here otherwise. With `listen` the helper follows the focus instead of listing the tree once.
    std::unique_ptr<ChildProcess> reader(wxTopLevelWindow* window,
                                         const std::filesystem::path& output, bool listen) {
        std::vector<std::string> argv{"/usr/bin/python3", std::getenv("ZERBAVO_READ_TREE"),
                                      std::to_string(getpid()), to_utf8(window->GetTitle()),
                                      output.string()};
        if (listen) argv.emplace_back("listen");
        return std::make_unique<ChildProcess>(argv, std::map<std::string, std::string>{},
                                              output.string() + ".log");
    }

    static Reading failed(const std::string& error) {
        Reading reading;
        reading.error = error;
        return reading;
    }

    static bool ends_with(const std::string& text, const std::string& end) {
        // The length is checked first, as the subtraction would wrap around for a text shorter
        // than the ending, such as an output file that is still empty.
        return text.size() >= end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    // The shown controls and the rows of the list.
    Reading read(wxTopLevelWindow* window) {
        // Declared before the child, so it is destroyed after it and the folder outlives the
        // process that writes there.
        TempDir folder;
        const auto output = folder / "tree.txt";
        auto child = reader(window, output, false);
        // The dialog lives on this thread and has to answer the reader's questions, so the wait
        // runs the event loop; a plain sleep would leave the reader without replies. The closing
        // "end" line tells a complete file from one still being written.
        if (!pump_until([&] { return ends_with(file_bytes(output), "end\n"); }, 30000))
            return failed("no reading: " + file_bytes(output.string() + ".log"));
        return parse(file_bytes(output));
    }

    // Where the focus goes, as the screen reader hears it, on each of `tabs` presses of Tab;
    // read once the reader has heard of a focus on each press, the last on the control `last`.
    Reading walk_with_tab(StatsDialog* dialog, int tabs, const std::string& last) {
        TempDir folder;
        const auto output = folder / "focus.txt";
        auto child = reader(dialog, output, true);
        // No key is pressed before the reader says that it is listening, or the first focus
        // changes would go unheard.
        if (!pump_until([&] { return file_bytes(output).rfind("ready\n", 0) == 0; }, 30000))
            return failed("no listener: " + file_bytes(output.string() + ".log"));
        for (int tab = 0; tab < tabs; ++tab) key(dialog, WXK_TAB);
        pump_until(
            [&] {
                // The file is parsed anew on each poll, as the reader reports a little after the
                // keys. The size test guards back(), so `tabs` must be at least 1. If the time
                // runs out, what was heard so far is returned and the caller's comparison shows
                // what is missing.
                const std::vector<Control> focus = parse(file_bytes(output)).focus;
                return focus.size() >= static_cast<std::size_t>(tabs) &&
                       focus.back().second == last;
            },
            30000);
        // The reader is let go before the last reading, so the result is taken from its output at
        // the end of its run.
        child.reset();
        return parse(file_bytes(output));
    }
};

TEST_F(StatsDialogAccessibility, EveryControlIsNamedAndTheRowsReadAsTheirText) {
    if (!std::getenv("ZERBAVO_READ_TREE") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no accessibility bus here";
    round(LETTERS, "علي", 1, 0, 12);
    round(WORDS, "منى", 2, 1, 9);
    // A round without a student. It is stored but must not appear: the opening view ranks named
    // students, so two rows are expected from three rounds.
    round(WORDS, std::nullopt, 3, 1, 5);
    StatsDialog* dialog = open();

    const Reading champions = read(dialog);
    ASSERT_EQ(champions.error, "");
    EXPECT_EQ(champions.rows, (std::vector<std::string>{
                                  "1 | علي | 12 | تحدي الحروف | المستوى المبتدئ | العربية",
                                  "2 | منى | 9 | تحدي الكلمات | المستوى المتوسط | الإنجليزية"}));
    // The complete list in the order the reader finds it, compared as a whole. Adding, removing,
    // renaming or moving a control in the dialog means changing this list too.
    const std::vector<Control> expected{
        {"page tab list", "الإحصائيات"}, {"combo box", "عرض الأبطال"},
        {"combo box", "التحدي"},         {"combo box", "المستوى"},
        {"combo box", "اللغة"},          {"push button", "تطبيق الفلتر"},
        {"push button", "عرض الكل"},     {"scroll pane", "يعرض أفضل 10 طلاب."},
        {"table", "يعرض أفضل 10 طلاب."}, {"push button", "تصفير الإحصائيات"},
        {"push button", "تصدير للمعلم"}, {"push button", "إغلاق"}};
    EXPECT_EQ(champions.controls, expected);

    // Round the dialog with Tab from the list, as a user finds it: every stop says what it is.
    const Reading stops = walk_with_tab(dialog, 11, "يعرض أفضل 10 طلاب.");
    ASSERT_EQ(stops.error, "");
    std::vector<std::string> heard;
    for (const auto& [role, name] : stops.focus) {
        EXPECT_NE(name, "") << "the focus on a " << role << " that says nothing";
        // The reader may hear the same stop more than once in a row, so neighbouring repeats are
        // folded into one.
        if (heard.empty() || heard.back() != name) heard.push_back(name);
    }
    EXPECT_EQ(heard,
              (std::vector<std::string>{"تصفير الإحصائيات", "تصدير للمعلم", "إغلاق", "الإحصائيات",
                                        "أبطال الكيبورد", "عرض الأبطال", "التحدي", "المستوى",
                                        "اللغة", "تطبيق الفلتر", "عرض الكل",
                                        "يعرض أفضل 10 طلاب."}));

    // A filter keeps its name as its entry changes (the reader reads the entry after it); the
    // list is read under what it shows once applied.
    dialog->level_filter->SetSelection(3);
    // The selection made from code sends no event, so the filter's own event is sent by hand, as
    // after a user's choice. The list changes only with the apply that follows.
    wxCommandEvent choice(wxEVT_CHOICE, dialog->level_filter->GetId());
    choice.SetEventObject(dialog->level_filter);
    dialog->level_filter->GetEventHandler()->ProcessEvent(choice);
    dialog->onApplyChampionFilter(choice);
    pump(100);
    const Reading filtered = read(dialog);
    EXPECT_NE(std::find(filtered.controls.begin(), filtered.controls.end(),
                        Control{"combo box", "المستوى"}),
              filtered.controls.end());
    EXPECT_NE(std::find(filtered.controls.begin(), filtered.controls.end(),
                        Control{"table", "يعرض أفضل 10 طلاب مستوى المحترفين."}),
              filtered.controls.end());

    // With the report's page in front, the text control must carry the title of its tab as its
    // name. Only that one control is looked for here, not the whole list again.
    dialog->notebook->SetSelection(0);
    pump(200);
    const Reading report = read(dialog);
    EXPECT_NE(std::find(report.controls.begin(), report.controls.end(),
                        Control{"text", "الإحصائيات التفصيلية"}),
              report.controls.end());
    close(dialog);
}

#endif
}  // namespace
}  // namespace zerbavo::test
