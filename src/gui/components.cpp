/*
 * Sizes, builds and voices the controls that pages and dialogs share, and runs the common life of
 * a page. A page builds its controls, joins the frame's sizer through layout(), and goes through
 * back(), which asks leave() before the host pops it. List menus store a command with each row and
 * voice it on every move, while Enter or a double click hands over to selected(). Fonts and spare
 * text fields are kept for the whole run and reused between visits. Item descriptions may wait on
 * a timer until the voice output falls silent.
 */
#include "gui/components.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/control.h>
#include <wx/dataobj.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include "adapters/screen_reader.h"
#include "adapters/sound.h"
#include "core/voice.h"
#include "core/voicing.h"
#include "gui/services.h"
#include "gui/text.h"
#include "platform/gui/accessibility.h"
#include "platform/gui/toolkit.h"

namespace zerbavo::gui {

// The margin is taken off the display first, then `base` is cut to what is left, raised to
// `minimum` and last of all capped by `maximum`, which therefore wins if the two limits ever
// cross.
int scaled_dimension(wxSize display, int base, int minimum, int maximum, Axis axis, int margin) {
    int available = axis == Axis::width ? display.GetWidth() : display.GetHeight();
    if (margin != 0) available = std::max(minimum, available - margin);
    return std::min(maximum, std::max(minimum, std::min(base, available)));
}

int scaled_dimension(int base, int minimum, int maximum, Axis axis, int margin) {
    return scaled_dimension(wxGetDisplaySize(), base, minimum, maximum, axis, margin);
}

// A display 1366 wide leaves 1174 after the margin, so the width is the full 920; 1024 leaves 832,
// which is used as it is; 800 leaves 608, which is raised to 680.
int menu_content_width(wxSize display) {
    return scaled_dimension(display, MENU_WIDTH, 680, MENU_WIDTH, Axis::width, 192);
}
int menu_content_width() { return menu_content_width(wxGetDisplaySize()); }

// A display 768 high leaves 408 and gives the full 390; 720 gives 360; 600 leaves 240, which is
// raised to 320.
int menu_list_height(wxSize display) {
    return scaled_dimension(display, MENU_HEIGHT, 320, MENU_HEIGHT, Axis::height, 360);
}
int menu_list_height() { return menu_list_height(wxGetDisplaySize()); }

const wxFont& look_font(int points, wxFontWeight weight) {
    // Made once for the whole run: every new font object leaves its trace in the toolkit's
    // caches, and pages are made afresh at every visit. Never destroyed, so that no font
    // outlives the toolkit it belongs to.
    static auto* const fonts = new std::map<std::pair<int, wxFontWeight>, wxFont>;
    auto found = fonts->find({points, weight});
    if (found == fonts->end())
        found = fonts
                    ->emplace(std::pair{points, weight},
                              wxFont(wxFontInfo(points)
                                         .Family(wxFONTFAMILY_DEFAULT)
                                         .FaceName(to_wx(platform::interface_face()))
                                         .Weight(weight)))
                    .first;
    // The reference stays good as further fonts are added, because a map never moves its elements.
    return found->second;
}

int align_line_start() {
    return platform::mirrors_right_to_left_layout() ? wxALIGN_LEFT : wxALIGN_RIGHT;
}

void at_least(wxWindow* control, wxSize size) {
    // A minimum alone would replace the best size and cut a longer label. Under GTK a new font
    // reaches the best size only later, so the label is also measured in the control's font.
    size.IncTo(control->GetBestSize());
    // The mnemonic marks are removed since they take no room on screen. A label measuring 240 by
    // 40 asks for 280 by 56; with a requested 250 by 64 and no larger best size, the minimum
    // becomes 280 by 64, the larger value being taken in each direction.
    size.IncTo(control->GetTextExtent(wxControl::RemoveMnemonics(control->GetLabel())) +
               wxSize(40, 16));
    control->SetMinSize(size);
}

const wxFont& menu_title_font() { return look_font(30, wxFONTWEIGHT_BOLD); }
const wxFont& menu_item_font() { return look_font(26, wxFONTWEIGHT_NORMAL); }
const wxFont& menu_hint_font() { return look_font(16, wxFONTWEIGHT_NORMAL); }

namespace {

// Fields given back, each under its top-level window until lent again.
struct SpareField {
    // Turns null by itself when the window that keeps the field destroys it.
    wxWeakRef<wxTextCtrl> field;
    // Part of the match when lending, so a holder gets a field created with the style it asked
    // for.
    long style;
};

// Allocated once and never deleted, so its weak references are not torn down at exit, when the
// windows they watched are gone.
std::vector<SpareField>& spare_fields() {
    static auto* const spares = new std::vector<SpareField>;
    return *spares;
}

}  // namespace

// Looks for a spare of the same style under the same top-level window and moves it to the new
// parent; when there is none, a new field is made. Only the value is reset on reuse, so whatever
// else the last holder set is still there.
TextFieldLease::TextFieldLease(wxWindow* parent, long style) : field_(nullptr), style_(style) {
    wxWindow* top = wxGetTopLevelParent(parent);
    std::vector<SpareField>& spares = spare_fields();
    // Dead entries go first, since the loop below uses each field without checking it for null.
    std::erase_if(spares, [](const SpareField& spare) { return !spare.field; });
    for (auto spare = spares.begin(); spare != spares.end(); ++spare) {
        if (spare->style != style || wxGetTopLevelParent(spare->field.get()) != top) continue;
        // Taken before the erase, which invalidates the iterator; the loop is left by the return
        // for the same reason.
        field_ = spare->field.get();
        spares.erase(spare);
        field_->Reparent(parent);
        // ChangeValue, unlike SetValue, sends no text event, so clearing the field does not look
        // like typing.
        field_->ChangeValue(wxString());
        field_->Show();
        return;
    }
    field_ = new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style);
}

// Must run while the field still exists. A lease held as a member of its page meets this: members
// are destroyed before the wxWindow base deletes the child windows. Moving the field up to the
// top-level window then saves it from going with the page.
TextFieldLease::~TextFieldLease() {
    wxWindow* top = wxGetTopLevelParent(field_);
    // A window that is going takes its fields with it.
    if (!top || top == field_->GetParent() || top->IsBeingDeleted() ||
        wxTheApp->IsScheduledForDestruction(top))
        return;
    // The page's sizer would otherwise keep an item for a window that has moved elsewhere.
    if (wxSizer* sizer = field_->GetContainingSizer()) sizer->Detach(field_);
    field_->Hide();
    field_->Reparent(top);
    spare_fields().push_back({field_, style_});
}

wxStaticText* create_menu_title(wxWindow* parent, const wxString& label) {
    auto* title = new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTER_HORIZONTAL);
    title->SetFont(menu_title_font());
    title->SetForegroundColour(MENU_TEXT);
    // Wrapping measures the text in the current font, so it has to follow SetFont.
    title->Wrap(menu_content_width());
    return title;
}

wxButton* create_dialog_button(wxWindow* parent, wxWindowID id, const wxString& label,
                               wxSize min_size) {
    auto* button = new wxButton(parent, id, label);
    button->SetFont(menu_item_font());
    // Comes after SetFont, because the label is measured in the button's own font.
    if (min_size != wxDefaultSize) at_least(button, min_size);
    return button;
}

wxListBox* create_menu_listbox(wxWindow* parent) {
    auto* list = new wxListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxLB_SINGLE | wxLB_NEEDED_SB);
    list->SetFont(menu_item_font());
    list->SetForegroundColour(MENU_TEXT);
    list->SetBackgroundColour(MENU_LIST_BACKGROUND);
    list->SetMinSize(wxSize(menu_content_width(), menu_list_height()));
    platform::set_list_role(list);
    return list;
}

// `title` and `listbox` must already be children of `panel`. The sizer is returned without being
// installed: the caller sets it on the panel, which then owns it along with the nested sizers.
wxSizer* build_centered_menu_sizer(wxWindow* panel, wxWindow* title, wxWindow* listbox) {
    panel->SetBackgroundColour(MENU_BACKGROUND);

    // Under a right-to-left GTK an unaligned label drifts to the left: align it explicitly.
    auto* hint = new wxStaticText(panel, wxID_ANY, MENU_HINT, wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTER_HORIZONTAL);
    hint->SetFont(menu_hint_font());
    hint->SetForegroundColour(MENU_MUTED_TEXT);

    auto* header = new wxBoxSizer(wxVERTICAL);
    header->Add(title, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 8);
    header->Add(hint, 0, wxALIGN_CENTER_HORIZONTAL);

    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(header, 0, wxEXPAND | wxBOTTOM, 30);
    content->Add(listbox, 0, wxEXPAND);

    auto* page = new wxBoxSizer(wxVERTICAL);
    // This spacer and the one after the content share the spare height equally, which keeps the
    // content in the vertical middle.
    page->AddStretchSpacer(1);
    page->Add(content, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 40);
    page->AddStretchSpacer(1);
    return page;
}

void set_accessible(wxWindow* control, const wxString& name, const wxString& description) {
    platform::set_accessible_name(control, name);
    platform::set_accessible_description(control, description);
}

void describe_dialog(wxDialog* dialog, const wxString& message, wxWindow* message_label) {
    platform::set_dialog_role(dialog);
    platform::set_accessible_description(dialog, message);
    if (message_label) platform::set_described_by(dialog, message_label);
}

ItemDescription::ItemDescription(wxWindow* field, wxString idle)
    : field_(field), idle_(std::move(idle)) {}

wxString ItemDescription::text_for(const std::string& item) const {
    return item.empty() ? idle_ : to_wx(item);
}

// Voices the cues and settles when the description may change. A changed text is shown at once or
// left pending for Notify, as voice_asking answers; an unchanged one still has its cues passed on.
void ItemDescription::voice(const std::vector<exercise::Cue>& cues, const std::string& item,
                            const clips::Catalogue* clips) {
    const wxString text = text_for(item);
    // Against what the field carries now: an item whose description still waits is not said.
    const bool changes = text != shown_;
    const exercise::Describe when = exercise::voice_asking(cues, changes, clips);
    // Stopping also drops an older text still waiting. If the field shows A while B is pending and
    // A is asked again, the timer would otherwise put B on the field.
    if (!changes) {
        Stop();
        return;
    }
    if (when == exercise::Describe::now) {
        show(item);
        return;
    }
    // A timer already running is left alone: it will pick up this newer text in place of the one
    // it was started for.
    pending_ = text;
    // Soon enough after the clip ends that the reader starts where the item's clip would have.
    if (!IsRunning()) Start(10);
}

// Takes the same path as voice(), but without cues to play: the timing comes from
// describe_clip_words, which is asked only when the text really changes.
void ItemDescription::follow(const std::string& words) {
    const wxString text = text_for(words);
    if (text == shown_) {
        Stop();
        return;
    }
    if (exercise::describe_clip_words() == exercise::Describe::now) {
        show(words);
        return;
    }
    pending_ = text;
    if (!IsRunning()) Start(10);
}

void ItemDescription::show(const std::string& item) {
    // Without this a text still pending would replace the one shown here at the next tick.
    Stop();
    shown_ = text_for(item);
    platform::set_accessible_description(field_, shown_);
}

// The timer repeats, so a tick that finds the output still playing just waits for the next one, 10
// ms later. The first silent tick stops it and shows the latest pending text.
void ItemDescription::Notify() {
    if (voice::output().playing()) return;
    Stop();
    shown_ = pending_;
    platform::set_accessible_description(field_, shown_);
}

void voice_on_focus(wxWindow* control, std::function<void()> voice) {
    platform::on_focus_reached(control, std::move(voice));
}

void speak_value_on_focus(wxTextCtrl* field) {
    voice_on_focus(field, [field] {
        // An empty field hands nothing over, so the reader's own announcement stands alone.
        if (!field->IsEmpty()) voice::output().speak(to_utf8(field->GetValue()));
    });
}

BaseDialog::BaseDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title, pos, size, style, name) {
    Centre();
    platform::set_dialog_role(this);
}

BasePanel::BasePanel(PageHost& host) : wxPanel(&host.frame()), host_(host) {
    // Through the pointer to the virtual, so a page's own override receives the key.
    Bind(wxEVT_CHAR_HOOK, &BasePanel::onHook, this);
}

// Called once the page's controls and sizer are in place, as MenuPage does, so that both layout
// passes have something to arrange. A frame without a sizer does not get the page added.
void BasePanel::layout() {
    if (wxSizer* pages = GetParent()->GetSizer()) pages->Add(this, 1, wxEXPAND);
    // A screen reader that has read the window already learns of the new page.
    platform::announce_new_window(this);
    Layout();
    GetParent()->Layout();
}

void BasePanel::onHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && has_back) {
        back();
        return;
    }
    // Skipping lets the key travel on to the focused control; without it the page would swallow
    // typing and arrow keys.
    event.Skip();
}

// The host destroys the page only after the current event, so a second call can still arrive;
// `gone_` makes it do nothing, and leave() is not run again. The flag is set only once leave() has
// agreed, so a page that refuses can be asked again later.
void BasePanel::back() {
    if (gone_ || !leave()) return;
    gone_ = true;
    host_.pop(*this);
}

// The services must hold a player by the time this is called, as the pointer is dereferenced
// unchecked.
sound::Player& BasePanel::player() const { return *host_.services().sound; }

screen_reader::Speech& BasePanel::speech() const { return host_.services().speech; }

// The caller gets its own share, so the catalogue lives at least as long as the caller holds it.
std::shared_ptr<const clips::Catalogue> BasePanel::clips() const {
    return host().services().clips;
}

// Fills the list before selecting a row, and installs the sizer before layout(). The handlers are
// bound last, so nothing is voiced while the page is being built.
MenuPage::MenuPage(PageHost& host, const wxString& title, std::string folder_name,
                   std::span<const MenuOption> options, bool back_on_escape)
    : BasePanel(host), folder(std::move(folder_name)) {
    has_back = back_on_escape;
    wxStaticText* heading = create_menu_title(this, title);
    optionsList = create_menu_listbox(this);
    // Each row carries its command as client data, which the list owns and deletes, so the
    // dispatch never depends on the visible label.
    for (const MenuOption& option : options)
        optionsList->Append(wxString::FromUTF8(option.label),
                            new wxStringClientData(wxString::FromUTF8(option.command)));
    // Relies on `options` having at least one entry.
    optionsList->SetSelection(0);
    // The list holds the focus, so it carries the page's title and hint for the reader.
    set_accessible(optionsList, title, MENU_HINT);
    SetSizerAndFit(build_centered_menu_sizer(this, heading, optionsList));
    layout();
    // On GTK a focused list turns Enter into a double click and never shows it to the hook.
    optionsList->Bind(wxEVT_LISTBOX_DCLICK, &MenuPage::onClick, this);
    optionsList->Bind(wxEVT_CHAR_HOOK, &MenuPage::onKeyDown, this);
    optionsList->Bind(wxEVT_LISTBOX, &MenuPage::onChange, this);
    // GTK's list activates its row on Space too (and unselects it on Ctrl+Space). The page has
    // seen the key by now; only the list's own handling is kept from it.
    optionsList->Bind(wxEVT_KEY_DOWN, [](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if (key != WXK_SPACE && key != WXK_NUMPAD_SPACE) event.Skip();
    });
}

void MenuPage::onChange(wxCommandEvent& event) {
    player().stop_waiting();
    // An event without a row gives an empty command here, not an access outside the list.
    voice_option(command_at(event.GetSelection()));
}

// When the catalogue names no clip for the command, the player is not called at all and the result
// is false. With `wait`, the clip follows what is already sounding.
bool MenuPage::voice_option(const std::string& command, bool wait) const {
    const std::string_view clip = clips::Catalogue::menu_clip_name(folder, command);
    return !clip.empty() && player().play_item(folder, clip, wait);
}

void MenuPage::onKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        // After the key is done with: a dialog's own loop started inside the key's handling
        // gets that same Enter on Windows, and takes it as its own default button.
        CallAfter([this] { selected(); });
        return;
    }
    // The other keys must reach the list, which moves its selection with them.
    event.Skip();
}

void MenuPage::onClick(wxCommandEvent&) { selected(); }

std::string MenuPage::selected_command() const { return command_at(optionsList->GetSelection()); }

// Gives an empty command when nothing is selected or the position is outside the list, so a caller
// comparing commands simply finds no match.
std::string MenuPage::command_at(int position) const {
    if (position == wxNOT_FOUND || position < 0 ||
        position >= static_cast<int>(optionsList->GetCount()))
        return {};
    // The cast holds because the constructor appends the rows with this type of client data; a row
    // added without it would break this line.
    auto* command = static_cast<wxStringClientData*>(optionsList->GetClientObject(position));
    return to_utf8(command->GetData());
}

// The second clip is asked to wait, otherwise it would not let the home sound finish. It is looked
// up through the main menu's own folder and selection, not those of the page that has just left.
void MenuPage::play_return_clip() {
    player().play("sounds/home.wav");
    MenuPage* home = host().main_menu();
    home->voice_option(home->selected_command(), true);
}

// On a 1920 by 1080 display the card is 1120 by 760; on 1366 by 768 it is 1120 by 648; on 1024 by
// 600 the width is 864 and the height, 480 after the margin, is raised to 620.
wxSize SummaryDialog::card_size(wxSize display) {
    return {scaled_dimension(display, 1120, 820, 1120, Axis::width, 160),
            scaled_dimension(display, 760, 620, 760, Axis::height, 120)};
}

SummaryDialog::SummaryDialog(wxWindow* parent, const wxString& summary,
                             const wxString& action_label, ActionHandler handler)
    : BaseDialog(parent, wxID_ANY, wxString::FromUTF8("ملخص الجولة")),
      action_handler(std::move(handler)) {
    SetSize(wxGetDisplaySize());
    CentreOnParent();

    panel = new wxPanel(this);
    panel->SetBackgroundColour(SUMMARY_BACKGROUND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizer(outer);

    const wxSize card_min = card_size(wxGetDisplaySize());
    auto* card = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME);
    card->SetBackgroundColour(SUMMARY_CARD);
    card->SetMinSize(card_min);
    auto* panel_sizer = new wxBoxSizer(wxVERTICAL);
    panel_sizer->Add(card, 0, wxALIGN_CENTER | wxALL, 32);
    panel->SetSizer(panel_sizer);

    title_label = new wxStaticText(card, wxID_ANY, GetTitle(), wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTER);
    title_label->SetFont(look_font(32, wxFONTWEIGHT_BOLD));
    title_label->SetForegroundColour(MENU_TEXT);

    summary_text = new wxTextCtrl(card, wxID_ANY, summary, wxDefaultPosition, wxDefaultSize,
                                  wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_WORDWRAP);
    summary_text->SetFont(look_font(24, wxFONTWEIGHT_NORMAL));
    summary_text->SetForegroundColour(MENU_TEXT);
    summary_text->SetBackgroundColour(SUMMARY_TEXT_BACKGROUND);
    // Keeps room in the card for the borders, title and buttons: a card of 1120 by 760 gives a
    // text of 1050 by 550. The side borders added below take 56 of the 70.
    summary_text->SetMinSize(wxSize(card_min.GetWidth() - 70, card_min.GetHeight() - 210));
    set_accessible(summary_text, GetTitle());
    // The reader starts at the first line, where the caret is, not at the end.
    summary_text->SetInsertionPoint(0);
    summary_text->ShowPosition(0);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Tests the member, since the parameter was moved from in the initialiser list.
    if (!action_label.empty() && action_handler) {
        action_button = create_dialog_button(card, wxID_ANY, action_label, wxSize(250, 64));
        action_button->Bind(wxEVT_BUTTON, &SummaryDialog::onAction, this);
        buttons->Add(action_button, 0, wxLEFT, 12);
    }
    copy_button = create_dialog_button(card, wxID_ANY, wxString::FromUTF8("نسخ"), wxSize(150, 64));
    copy_button->Bind(wxEVT_BUTTON, &SummaryDialog::onCopy, this);
    buttons->Add(copy_button, 0, wxLEFT, 12);
    // wxID_CANCEL: the button, Escape and the close box all end the dialog with wxID_CANCEL.
    close_button =
        create_dialog_button(card, wxID_CANCEL, wxString::FromUTF8("إغلاق"), wxSize(150, 64));
    buttons->Add(close_button, 0);

    auto* card_sizer = new wxBoxSizer(wxVERTICAL);
    card_sizer->Add(title_label, 0, wxEXPAND | wxALL, 20);
    card_sizer->Add(summary_text, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 28);
    card_sizer->Add(buttons, 0, align_line_start() | wxLEFT | wxRIGHT | wxBOTTOM, 28);
    card->SetSizer(card_sizer);
    Layout();
}

void SummaryDialog::SetTitle(const wxString& title) {
    BaseDialog::SetTitle(title);
    // The label is null until the constructor has created it.
    if (title_label) title_label->SetLabel(title);
}

void SummaryDialog::describe_summary(const wxString& description) {
    describe_dialog(this, description);
}

void SummaryDialog::onAction(wxCommandEvent&) {
    // The dialog does not close itself here; it is handed to the action, which decides whether to
    // end it.
    if (action_handler) action_handler(*this);
}

void copy_text(const wxString& text) {
    wxLogNull quiet;  // a busy clipboard is not worth a message
    if (!wxTheClipboard->Open()) return;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

void SummaryDialog::onCopy(wxCommandEvent&) {
    copy_text(summary_text->GetValue());
    // Takes the focus off the button and back to the text, so reading can go on.
    summary_text->SetFocus();
}

// ShowModal answers with window ids such as wxID_YES, while callers expect the style flags such as
// wxYES, so the result is translated. An answer that is not OK, Yes or No counts as wxCANCEL.
int message_box(const wxString& message, const wxString& title, long style, wxWindow* parent) {
    wxMessageDialog box(parent, message, title, style);
    // Only a box without a Cancel button is relabelled here; ask_to_retry sets its own pair of
    // labels.
    if ((style & wxOK) && !(style & wxCANCEL)) box.SetOKLabel(to_wx("موافق"));
    switch (box.ShowModal()) {
        case wxID_OK:
            return wxOK;
        case wxID_YES:
            return wxYES;
        case wxID_NO:
            return wxNO;
        default:
            return wxCANCEL;
    }
}

// A presenter that has been put in answers instead of the box. With the real box, closing it
// without choosing Yes counts as a refusal.
bool Presenters::ask_yes_no(wxWindow* parent, const wxString& message,
                            const wxString& title) const {
    if (question) return question(parent, message, title);
    // The title heads the text too: a reader reads a message box's text, never its title.
    wxMessageDialog box(parent, title, title, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    box.SetExtendedMessage(message);
    return box.ShowModal() == wxID_YES;
}

// OK stands for trying again, so a caller can loop while this is true; Cancel or closing the box
// ends the loop.
bool Presenters::ask_to_retry(wxWindow* parent, const wxString& message) const {
    if (retry) return retry(parent, message);
    wxMessageDialog box(parent, message, to_wx("خطأ"),
                        wxOK | wxCANCEL | wxOK_DEFAULT | wxICON_ERROR);
    box.SetOKCancelLabels(to_wx("إعادة المحاولة"), to_wx("إلغاء"));
    return box.ShowModal() == wxID_OK;
}

void Presenters::show_error(wxWindow* parent, const wxString& message) const {
    if (error)
        error(parent, message);
    else
        message_box(message, to_wx("خطأ"), wxOK | wxICON_ERROR, parent);
}

}  // namespace zerbavo::gui
