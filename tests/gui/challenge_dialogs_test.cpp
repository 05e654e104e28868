// The dialogs before and after a round: what they ask, what they return, what they remember.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/button.h>

#include "arena_world.h"
#include "gui/challenge_page.h"
#include "gui/dialogs.h"
#include "gui/main_gui.h"
#include "gui/text.h"

namespace zerbavo::test {
namespace {

using gui::StartChallengeDialog;
using gui::StudentNameDialog;
using gui::to_utf8;
using gui::to_wx;
using ::testing::Contains;
using ::testing::ElementsAre;

// SetSelection changes the choice silently, so the event a user's pick would raise is sent by
// hand.
void choose(wxChoice* choice, int index) {
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(event);
}

// Raises the button's event directly, which needs neither the mouse nor the focus.
void click(wxWindow* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

class ChallengeDialogs : public ::testing::Test {
protected:
    ArenaWorld world;
    // A reference into the services, so the tests see what a dialog stores there and can set it
    // beforehand. It must stay declared after the world it points into.
    std::string& last_name = world.services->last_name;
};

// The first prompt clip comes from the time before ShowModal, the second from the focus landing on
// the level choice as the dialog opens. The two picks then give 2.wav and 0.wav, named after the
// index chosen.
TEST_F(ChallengeDialogs, StartDialogVoicesItsChoices) {
    world.world.listen();
    StartChallengeDialog dialog(world.frame, last_name, "تحدي الحروف");
    pump(120);
    // The driver has to exist before ShowModal, which does not return until the action calls
    // EndModal.
    auto driver = when_modal<StartChallengeDialog>([](StartChallengeDialog& shown) {
        pump(120);  // the level choice took the focus as the dialog opened
        choose(shown.level_choice, 2);
        pump(120);
        choose(shown.level_choice, 0);
        shown.EndModal(wxID_CANCEL);
    });
    dialog.ShowModal();
    const std::string menu = "sounds/menus/challenge_config_dialog/";
    EXPECT_THAT(world.world.heard(120), ElementsAre(menu + "prompt.wav", menu + "prompt.wav",
                                                    menu + "2.wav", menu + "0.wav"));

    StartChallengeDialog languages(world.frame, last_name, "تحدي الحروف");
    auto chooser = when_modal<StartChallengeDialog>([](StartChallengeDialog& shown) {
        choose(shown.language_box, 1);
        shown.EndModal(wxID_CANCEL);
    });
    world.world.listen();
    languages.ShowModal();
    // Only membership is checked, because the pick is made with no pause after opening and the
    // opening's own clips may be heard as well.
    EXPECT_THAT(world.world.heard(120), Contains("sounds/menus/languages/1.wav"));
}

// Real Tab and Shift+Tab presses: wxGTK gives a choice no focus event of its own, and the
// voice-over must still follow the focus both ways; the name field has none.
TEST_F(ChallengeDialogs, StartDialogVoicesEachChoiceTheFocusReaches) {
    StartChallengeDialog dialog(world.frame, last_name, "تحدي الحروف");
    std::vector<std::string> heard;
    auto driver = when_modal<StartChallengeDialog>([&](StartChallengeDialog& shown) {
        pump(150);
        // Listening starts after the opening has settled, so its prompt is not in the list. The
        // steps are then: Tab to the language (language.wav), Tab to the name field (silence),
        // Shift+Tab back to the language (language.wav), Shift+Tab to the level (prompt.wav).
        world.world.listen();
        press(&shown, WXK_TAB);
        pump(150);
        press(&shown, WXK_TAB);
        EXPECT_EQ(wxWindow::FindFocus(), shown.student_name_text);
        pump(150);
        press(&shown, WXK_TAB, wxMOD_SHIFT);
        pump(150);
        press(&shown, WXK_TAB, wxMOD_SHIFT);
        // Collected while the dialog is still open, so that nothing heard after it closes gets
        // into the list.
        heard = world.world.heard(150);
        shown.EndModal(wxID_CANCEL);
    });
    dialog.ShowModal();
    const std::string menu = "sounds/menus/challenge_config_dialog/";
    EXPECT_THAT(heard,
                ElementsAre(menu + "language.wav", menu + "language.wav", menu + "prompt.wav"));
}

TEST_F(ChallengeDialogs, StartDialogLooksAsAsked) {
    StartChallengeDialog dialog(world.frame, last_name, "تحدي الكلمات");
    EXPECT_EQ(to_utf8(dialog.GetTitle()), "تحدي الكلمات");
    EXPECT_EQ(dialog.GetSize(), wxSize(660, 700));
    ASSERT_EQ(dialog.level_choice->GetCount(), 3u);
    EXPECT_EQ(to_utf8(dialog.level_choice->GetString(1)), "المستوى المتوسط (دقيقتين)");
    EXPECT_EQ(dialog.level_choice->GetSelection(), 0);
    ASSERT_NE(dialog.language_box, nullptr);
    EXPECT_EQ(to_utf8(dialog.language_box->GetString(1)), "الإنجليزية");
    EXPECT_TRUE(dialog.student_name_text->IsEmpty());
    // The default item is the button that Enter activates, so it has to be the one that starts the
    // round.
    auto* start = dynamic_cast<wxButton*>(dialog.GetDefaultItem());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetId(), wxID_OK);
    // The result already holds the unnamed student's text before anything is confirmed.
    EXPECT_EQ(dialog.student_name, "غير مسمى");

    // With the last argument false no language box is built and its pointer stays null, so code
    // using it has to check first.
    StartChallengeDialog without_languages(world.frame, last_name, "تحدي الحروف", false);
    EXPECT_EQ(without_languages.language_box, nullptr);
}

// The keypad's Enter has a key code of its own, so it is tried separately from the main one.
enum class Confirm {
    start_button,
    enter_in_name,
    enter_in_level_choice,
    keypad_enter_in_level_choice
};

// The fields up to confirm are what the user does; the rest are what the dialog must return, with
// remembered being the shared last name afterwards.
struct StartCase {
    const char* what;
    const char* typed;
    int level_index;
    int language_index;
    Confirm confirm;
    int level;
    const char* student_name;
    bool specified;
    const char* remembered;
};

// The cases depend on their order, because last_name carries over. It starts empty, becomes
// "سارة", survives the blanks-only case, becomes "Ali", and survives the empty one. A blank name
// thus yields the unnamed text for this round without wiping the name remembered.
TEST_F(ChallengeDialogs, StartingTakesTheChoicesAndTheTrimmedName) {
    const StartCase cases[] = {
        {"name with blanks", "  سارة \t", 0, 0, Confirm::start_button, 1, "سارة", true, "سارة"},
        {"blanks only", "   ", 2, 1, Confirm::enter_in_name, 3, "غير مسمى", false, "سارة"},
        {"Enter in the level choice", "Ali", 1, 1, Confirm::enter_in_level_choice, 2, "Ali", true,
         "Ali"},
        {"keypad Enter", "", 2, 0, Confirm::keypad_enter_in_level_choice, 3, "غير مسمى", false,
         "Ali"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because last_name itself changes once the dialog is confirmed.
        const std::string before = last_name;
        StartChallengeDialog dialog(world.frame, last_name, "تحدي الحروف");
        EXPECT_EQ(to_utf8(dialog.student_name_text->GetValue()), before);
        auto driver = when_modal<StartChallengeDialog>([&](StartChallengeDialog& shown) {
            shown.student_name_text->ChangeValue(to_wx(c.typed));
            // Selections count from 0 but levels from 1, so index 2 must come back as level 3. The
            // language is returned as the index itself.
            shown.level_choice->SetSelection(c.level_index);
            shown.language_box->SetSelection(c.language_index);
            switch (c.confirm) {
                case Confirm::start_button:
                    click(shown.FindWindow(wxID_OK));
                    break;
                case Confirm::enter_in_name:
                    send_key(shown.student_name_text, WXK_RETURN);
                    break;
                case Confirm::enter_in_level_choice:
                    send_key(shown.level_choice, WXK_RETURN);
                    break;
                case Confirm::keypad_enter_in_level_choice:
                    send_key(shown.level_choice, WXK_NUMPAD_ENTER);
                    break;
            }
        });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.level, c.level);
        EXPECT_EQ(dialog.language, c.language_index);
        EXPECT_EQ(dialog.student_name, c.student_name);
        EXPECT_EQ(dialog.student_name_specified, c.specified);
        EXPECT_EQ(last_name, c.remembered);
    }
}

// Both ways out are tried after a new name has been typed: neither the shared last name nor the
// dialog's own results may pick it up.
TEST_F(ChallengeDialogs, CancellingTakesNothingOver) {
    last_name = "منى";
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "cancel button");
        StartChallengeDialog dialog(world.frame, last_name, "تحدي الحروف");
        auto driver = when_modal<StartChallengeDialog>([&](StartChallengeDialog& shown) {
            shown.student_name_text->ChangeValue(to_wx("سعيد"));
            if (escape)
                send_key(shown.student_name_text, WXK_ESCAPE);
            else
                click(shown.FindWindow(wxID_CANCEL));
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_EQ(last_name, "منى");
        EXPECT_EQ(dialog.student_name, "غير مسمى");
        EXPECT_FALSE(dialog.student_name_specified);
    }
}

// A missing previous score selects the first-record wording, while a score of 0 still counts as a
// record that was broken. A holder that is missing or empty is shown as "غير موثق".
TEST_F(ChallengeDialogs, NewRecordMessageNamesTheBrokenRecord) {
    struct Case {
        std::optional<std::string> holder;
        std::optional<int> previous;
        const char* message;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "حققت رقمًا قياسيًا جديدًا في تحدي الحروف - العربية: 7."},
        {"Ali", 5,
         "كسرت الرقم القياسي السابق في تحدي الحروف - العربية. الرقم السابق: 5 لصاحبه: Ali. الرقم "
         "الجديد: 7."},
        {"", 5,
         "كسرت الرقم القياسي السابق في تحدي الحروف - العربية. الرقم السابق: 5 لصاحبه: غير موثق. "
         "الرقم الجديد: 7."},
        {std::nullopt, 0,
         "كسرت الرقم القياسي السابق في تحدي الحروف - العربية. الرقم السابق: 0 لصاحبه: غير موثق. "
         "الرقم الجديد: 7."},
        {"Tom & Jerry", 5,
         "كسرت الرقم القياسي السابق في تحدي الحروف - العربية. الرقم السابق: 5 لصاحبه: Tom & Jerry. "
         "الرقم الجديد: 7."},
    };
    for (const Case& c : cases) {
        StudentNameDialog dialog(world.frame, last_name, "تحدي الحروف - العربية", 7, c.holder,
                                 c.previous, "غير مسمى");
        // The dialog is never shown, since its texts are complete once constructed. The "Tom &
        // Jerry" case also proves that the ampersand is displayed and not swallowed as a mnemonic
        // marker.
        EXPECT_TRUE(shows_text(&dialog, c.message)) << c.message;
        EXPECT_EQ(to_utf8(dialog.GetTitle()), "رقم قياسي جديد");
        EXPECT_EQ(to_utf8(dialog.name_text->GetValue()), "غير مسمى");
    }
}

// The name remembered runs through the cases in order. Saving "  Huda " stores it trimmed;
// skipping returns the pre-filled name but leaves "Huda" remembered; saving the unnamed text
// unchanged does store it; skipping with nothing pre-filled falls back to that text.
TEST_F(ChallengeDialogs, AskingForTheHolderSavesOrSkips) {
    struct Case {
        const char* what;
        const char* typed;  // null: skip
        const char* initial;
        const char* returned;
        const char* remembered;
    };
    const Case cases[] = {
        {"a typed name", "  Huda ", "غير مسمى", "Huda", "Huda"},
        {"the pre-filled name kept", nullptr, "غير مسمى", "غير مسمى", "Huda"},
        {"saved unchanged", "غير مسمى", "غير مسمى", "غير مسمى", "غير مسمى"},
        {"skipped without a name", nullptr, "", "غير مسمى", "غير مسمى"},
    };
    database::Acheivment previous;
    previous.student_name = "Omar";
    previous.correct = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The function under test creates the dialog itself, so its message can only be read from
        // inside the driver. The flag starts false, so the check below also fails if no dialog
        // came up.
        bool message_shown = false;
        auto driver = when_modal<StudentNameDialog>([&](StudentNameDialog& shown) {
            message_shown = shows_text(&shown,
                                       "كسرت الرقم القياسي السابق في تحدي الكلمات - الإنجليزية. "
                                       "الرقم السابق: 4 لصاحبه: Omar. الرقم الجديد: 6.");
            if (c.typed) {
                shown.name_text->ChangeValue(to_wx(c.typed));
                send_key(shown.name_text, WXK_RETURN);
            } else {
                click(shown.FindWindow(wxID_CANCEL));
            }
        });
        EXPECT_EQ(gui::ask_student_name_for_new_record(
                      world.frame, last_name, "تحدي الكلمات - الإنجليزية", 6, previous, c.initial),
                  c.returned);
        EXPECT_EQ(last_name, c.remembered);
        EXPECT_TRUE(message_shown);
    }
}

// Pressing save turns the unnamed text into a remembered name like any other. The next start then
// counts it as specified, whereas a blank field gives the same student name with the flag false.
TEST_F(ChallengeDialogs, SavedUnnamedHolderPrefillsTheNextStartAsAGivenName) {
    auto driver = when_modal<StudentNameDialog>(
        [](StudentNameDialog& shown) { click(shown.FindWindow(wxID_OK)); });
    EXPECT_EQ(gui::ask_student_name_for_new_record(world.frame, last_name, "تحدي الحروف - العربية",
                                                   3, std::nullopt, "غير مسمى"),
              "غير مسمى");
    StartChallengeDialog dialog(world.frame, last_name, "تحدي الحروف");
    EXPECT_EQ(to_utf8(dialog.student_name_text->GetValue()), "غير مسمى");
    // A second driver is needed because each one acts on a single dialog and then stops.
    auto start = when_modal<StartChallengeDialog>(
        [](StartChallengeDialog& shown) { click(shown.FindWindow(wxID_OK)); });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(dialog.student_name_specified);
    EXPECT_EQ(dialog.student_name, "غير مسمى");
}

}  // namespace
}  // namespace zerbavo::test
