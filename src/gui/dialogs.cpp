/*
 * Builds two modal dialogs and turns what the user picks and types into public fields for the
 * caller to read once the dialog has closed. Each constructor lays out a panel and wires its
 * events; onStart or onSave then fills the fields and calls EndModal with wxID_OK. Cancelling runs
 * neither handler and leaves the fields at their constructor values, so the caller must check the
 * modal result. Both handlers write a non-empty name back through a reference to the caller's
 * string, which must outlive the dialog.
 */
#include "gui/dialogs.h"

#include <utility>

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/dcscreen.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "adapters/sound.h"
#include "core/database/leaderboard.h"
#include "core/vocabulary.h"
#include "core/voice.h"
#include "gui/text.h"

namespace zerbavo::gui {

namespace {

// Held as std::string so that both branches of the conditional expressions below have one type.
const std::string UNNAMED{database::UNNAMED_STUDENT};
const std::string UNKNOWN_HOLDER{database::UNDOCUMENTED_HOLDER};

// The dialog's two buttons in the platform's order; the first is the default, so Enter presses it.
wxStdDialogButtonSizer* ok_cancel_row(wxButton* ok, wxButton* cancel) {
    ok->SetDefault();
    auto* row = new wxStdDialogButtonSizer();
    row->AddButton(ok);
    row->AddButton(cancel);
    // Realize comes after both AddButton calls: it is what puts the buttons into the sizer, placed
    // by their standard ids.
    row->Realize();
    return row;
}
constexpr const char* CONFIG_MENU = "challenge_config_dialog";

// Through the run's voice: the dialog is given no services.
void play_item(std::string_view menu, std::string_view item) {
    // An empty path means there is no clip for the item, and nothing is played.
    const std::string clip = sound::item_clip(menu, item);
    if (!clip.empty()) voice::output().play(clip, true);
}

// Labels keep an explicit alignment: GTK's right-to-left default would put an expanded label
// with none at the far (left) end.
wxStaticText* menu_label(wxWindow* parent, const std::string& label, const wxFont& font,
                         long style = align_line_start()) {
    auto* text =
        new wxStaticText(parent, wxID_ANY, to_wx(label), wxDefaultPosition, wxDefaultSize, style);
    text->SetFont(font);
    text->SetForegroundColour(MENU_TEXT);
    return text;
}

// The text with line breaks at blanks so that no line is wider than `width` in `font`. Measured
// on the screen rather than on the label: a new GTK label does not know its font yet, and
// wxStaticText::Wrap would break too late and leave the last line out of sight.
wxString broken_at(const wxFont& font, const wxString& text, int width) {
    // Lines are filled greedily. With a width of 100, words of 60, 30 and 40 and blanks of 5, the
    // first two make 95 and stay together; the third would make 140, so it starts the next line.
    wxScreenDC dc;
    dc.SetFont(font);
    wxString lines, line;
    // The '\0' turns off wxSplit's escape character; with the default, a backslash before a blank
    // in a name would be swallowed and the blank not split at.
    for (const wxString& word : wxSplit(text, ' ', '\0')) {
        const wxString longer = line.empty() ? word : line + ' ' + word;
        // The empty-line test lets a word wider than `width` stand alone on its line, uncut,
        // instead of putting a break before it with nothing in front.
        if (!line.empty() && dc.GetTextExtent(longer).GetWidth() > width) {
            // A right-to-left mark keeps a line that starts with a Latin name (the holder's)
            // reading right to left like the rest.
            lines += line + L"\n\u200F";
            line = word;
        } else {
            line = longer;
        }
    }
    // The loop adds a line when the next one begins, so the last is still in `line` here.
    return lines + line;
}

// The name as typed, without the blanks around it.
std::string typed_name(const wxTextCtrl* field) {
    // A field holding nothing but blanks gives an empty string, which onStart and onSave take as
    // no name given.
    return database::trimmed_name(to_utf8(field->GetValue()));
}

// The panel that fills a dialog, with its content centred both ways.
wxBoxSizer* centre_content(wxPanel* panel, wxSizer* content) {
    auto* outer = new wxBoxSizer(wxVERTICAL);
    // The two spacers have equal proportion and share the spare height, which centres the content
    // vertically; wxALIGN_CENTER does the same across the width.
    outer->AddStretchSpacer(1);
    outer->Add(content, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 42);
    outer->AddStretchSpacer(1);
    panel->SetSizer(outer);
    return outer;
}

}  // namespace

// Without `languages` the language row is not built: language_box stays null, which later code
// tests, and `language` keeps its 0.
StartChallengeDialog::StartChallengeDialog(wxWindow* parent, std::string& last_name,
                                           const std::string& challenge_name, bool languages)
    : BaseDialog(parent, wxID_ANY, to_wx(challenge_name)),
      student_name(UNNAMED),
      last_name_(last_name) {
    SetSize(wxSize(660, 700));
    CentreOnParent();

    auto* panel = new wxPanel(this);
    panel->SetBackgroundColour(MENU_BACKGROUND);
    const wxFont item_font = menu_item_font();

    auto* heading = menu_label(panel, challenge_name, menu_title_font(), wxALIGN_CENTER);
    auto* level_label = menu_label(panel, "مستوى الصعوبة: ", item_font);
    level_choice = new wxChoice(panel, wxID_ANY);
    // Rows are added in table order because onStart uses the selected position to index the same
    // table.
    for (const auto& choice : database::LEVEL_CHOICE_LABELS)
        level_choice->Append(to_wx(choice.second));
    level_choice->SetFont(item_font);
    level_choice->SetMinSize(wxSize(540, 58));
    // A row is selected from the start, so GetSelection does not give -1, for which onStart would
    // find no table row.
    level_choice->SetSelection(0);

    wxStaticText* language_label = nullptr;
    if (languages) {
        language_label = menu_label(panel, "اللغة", item_font);
        language_box = new wxChoice(panel, wxID_ANY);
        for (const auto& choice : database::LANGUAGE_LABELS)
            language_box->Append(to_wx(choice.second));
        language_box->SetFont(item_font);
        language_box->SetMinSize(wxSize(540, 58));
        language_box->SetSelection(0);
    }

    auto* name_label = menu_label(panel, "الاسم:", item_font);
    // wxTE_PROCESS_ENTER is needed for the field to send wxEVT_TEXT_ENTER, bound below to onStart.
    student_name_text = new wxTextCtrl(panel, wxID_ANY, to_wx(last_name), wxDefaultPosition,
                                       wxDefaultSize, wxTE_PROCESS_ENTER);
    student_name_text->SetFont(item_font);
    student_name_text->SetMinSize(wxSize(540, 58));

    auto* start_button =
        create_dialog_button(panel, wxID_OK, to_wx("ابدأ التحدي"), wxSize(210, 64));
    // The cancel button gets no handler of its own: wxDialog itself ends the modal loop for
    // wxID_CANCEL.
    auto* buttons = ok_cancel_row(
        start_button, create_dialog_button(panel, wxID_CANCEL, to_wx("إلغاء"), wxSize(150, 64)));

    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(heading, 0, wxALIGN_CENTER | wxBOTTOM, 24);
    content->Add(level_label, 0, wxEXPAND | wxBOTTOM, 8);
    content->Add(level_choice, 0, wxEXPAND | wxBOTTOM, 22);
    if (languages) {
        content->Add(language_label, 0, wxEXPAND | wxBOTTOM, 8);
        content->Add(language_box, 0, wxEXPAND | wxBOTTOM, 22);
    }
    content->Add(name_label, 0, wxEXPAND | wxBOTTOM, 8);
    content->Add(student_name_text, 0, wxEXPAND | wxBOTTOM, 22);
    content->Add(buttons, 0, wxALIGN_CENTER | wxTOP, 8);
    centre_content(panel, content);
    auto* dialog_sizer = new wxBoxSizer(wxVERTICAL);
    dialog_sizer->Add(panel, 1, wxEXPAND);
    SetSizer(dialog_sizer);
    Layout();

    // The handler does not skip the event, so wxDialog's own wxID_OK handling does not run and
    // onStart has to close the dialog.
    start_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onStart(); });
    student_name_text->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { onStart(); });
    // The visible label ends in a blank after its colon; Strip removes it from the accessible
    // name.
    set_accessible(level_choice, level_label->GetLabelText().Strip(wxString::both));
    if (language_box) set_accessible(language_box, language_label->GetLabelText());
    set_accessible(student_name_text, name_label->GetLabelText());
    speak_value_on_focus(student_name_text);
    // The list holds a null pointer when no languages are offered, hence the test in the loop.
    for (wxChoice* choice : {level_choice, language_box}) {
        if (!choice) continue;
        // `choice` is captured by value: the loop variable is gone by the time the focus event
        // arrives.
        voice_on_focus(choice, [this, choice] { on_focus(choice); });
        choice->Bind(wxEVT_CHOICE, &StartChallengeDialog::onMove, this);
        // A GTK combo box keeps Enter to itself; here it presses the default button.
        choice->Bind(wxEVT_CHAR_HOOK, &StartChallengeDialog::onChoiceKey, this);
    }

    voice::output().stop_waiting();
    play_item(CONFIG_MENU, "prompt");
}

// With no language list, language_box is null and cannot equal the focused choice, so the level
// prompt is played.
void StartChallengeDialog::on_focus(const wxChoice* choice) {
    play_item(CONFIG_MENU, choice == language_box ? "language" : "prompt");
}

// Clips are looked up by row position, counted from 0: the third level plays item "2". Both lists
// count from 0, so the menu name is what tells their clips apart.
void StartChallengeDialog::onMove(wxCommandEvent& event) {
    voice::output().stop_waiting();
    if (event.GetEventObject() == language_box)
        play_item("languages", std::to_string(event.GetSelection()));
    else
        play_item(CONFIG_MENU, std::to_string(event.GetSelection()));
}

// A key hook that does not skip consumes the key. Skipping all but Enter keeps the arrows, Tab and
// Escape working in the list.
void StartChallengeDialog::onChoiceKey(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        onStart();
    else
        event.Skip();
}

// The start button, Enter in the name field and Enter in either list all end here.
void StartChallengeDialog::onStart() {
    // The table's `first` is stored, not the position: selecting the third row looks up index 2
    // and takes that row's own value.
    level = database::LEVEL_CHOICE_LABELS.at(level_choice->GetSelection()).first;
    if (language_box) language = database::LANGUAGE_LABELS.at(language_box->GetSelection()).first;
    const std::string name = typed_name(student_name_text);
    student_name_specified = !name.empty();
    // A blank name does not overwrite the remembered one. If last_name_ is "A" and the field is
    // cleared, this round goes to UNNAMED while a dialog given the same string later still offers
    // "A".
    if (student_name_specified) last_name_ = name;
    student_name = student_name_specified ? name : UNNAMED;
    EndModal(wxID_OK);
}

// The presence of previous_record picks the wording, so an old record of 0 still counts as beaten,
// and a holder without a record is ignored.
std::string new_record_message(const std::string& challenge_name, int new_record,
                               const std::optional<std::string>& previous_holder,
                               std::optional<std::int64_t> previous_record) {
    if (!previous_record)
        return "حققت رقمًا قياسيًا جديدًا في " + challenge_name + ": " + std::to_string(new_record) +
               ".";
    // A missing holder and an empty one are treated alike. With an old record of 12, no holder and
    // a new record of 15, the text gives 12, UNKNOWN_HOLDER, then 15.
    const std::string holder =
        previous_holder && !previous_holder->empty() ? *previous_holder : UNKNOWN_HOLDER;
    return "كسرت الرقم القياسي السابق في " + challenge_name +
           ". الرقم السابق: " + std::to_string(*previous_record) + " لصاحبه: " + holder +
           ". الرقم الجديد: " + std::to_string(new_record) + ".";
}

// The field is filled from initial_name, not from last_name, which is written by onSave alone.
// Skipping leaves the trimmed initial name in student_name.
StudentNameDialog::StudentNameDialog(wxWindow* parent, std::string& last_name,
                                     const std::string& challenge_name, int new_record,
                                     std::optional<std::string> previous_holder,
                                     std::optional<std::int64_t> previous_record,
                                     const std::string& initial_name)
    : BaseDialog(parent, wxID_ANY, to_wx("رقم قياسي جديد")),
      student_name(database::trimmed_name(initial_name)),
      last_name_(last_name) {
    SetSize(wxSize(740, 460));
    CentreOnParent();

    auto* panel = new wxPanel(this);
    panel->SetBackgroundColour(MENU_BACKGROUND);
    const wxFont item_font = menu_item_font();

    auto* heading = menu_label(panel, "رقم قياسي جديد", menu_title_font(), wxALIGN_CENTER);
    // `message` keeps the text without added line breaks for the description and the speech; the
    // broken copy goes to the label alone.
    message =
        to_wx(new_record_message(challenge_name, new_record, previous_holder, previous_record));
    auto* message_label = menu_label(panel, {}, item_font, wxALIGN_CENTER);
    // As text: a holder's name may hold '&', which a label would take for a mnemonic.
    message_label->SetLabelText(broken_at(item_font, message, 660));
    auto* label = menu_label(panel, "اكتب اسم صاحب الرقم الجديد:", item_font);
    name_text = new wxTextCtrl(panel, wxID_ANY, to_wx(student_name), wxDefaultPosition,
                               wxDefaultSize, wxTE_PROCESS_ENTER);
    name_text->SetFont(item_font);
    name_text->SetMinSize(wxSize(560, 58));

    auto* save_button = create_dialog_button(panel, wxID_OK, to_wx("حفظ"));
    auto* buttons =
        ok_cancel_row(save_button, create_dialog_button(panel, wxID_CANCEL, to_wx("تخطي")));

    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(heading, 0, wxALIGN_CENTER | wxBOTTOM, 18);
    content->Add(message_label, 0, wxALIGN_CENTER | wxBOTTOM, 22);
    content->Add(label, 0, wxEXPAND | wxBOTTOM, 8);
    content->Add(name_text, 0, wxEXPAND | wxBOTTOM, 18);
    content->Add(buttons, 0, wxALIGN_CENTER);
    centre_content(panel, content);
    auto* dialog_sizer = new wxBoxSizer(wxVERTICAL);
    dialog_sizer->Add(panel, 1, wxEXPAND);
    SetSizer(dialog_sizer);
    Layout();

    describe_dialog(this, message, message_label);
    set_accessible(name_text, label->GetLabelText());
    speak_value_on_focus(name_text);

    // As in the start dialog, the button and Enter in the field share one handler, which closes
    // the dialog itself.
    save_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onSave(); });
    name_text->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { onSave(); });
    // A reader may not read a dialog's description when it opens: the message is also spoken,
    // unless a running reader is known to read it.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        // Skipping lets wxDialog's own initialisation run as well.
        event.Skip();
        if (voice::output().speaks_shown_text()) voice::output().speak(to_utf8(message));
    });
}

// Saving a blank field stores UNNAMED even if an initial name was offered, and leaves the
// remembered name untouched.
void StudentNameDialog::onSave() {
    const std::string name = typed_name(name_text);
    if (!name.empty()) last_name_ = name;
    student_name = name.empty() ? UNNAMED : name;
    EndModal(wxID_OK);
}

}  // namespace zerbavo::gui
