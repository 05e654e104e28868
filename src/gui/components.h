#pragma once
// The look kit shared by every page and dialog, and the page and dialog bases.

#include <functional>
#include <span>
#include <string>

#include <wx/button.h>
#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace zerbavo::gui {

inline const wxColour MENU_BACKGROUND{244, 247, 251};
inline const wxColour MENU_TEXT{17, 24, 39};
inline const wxColour MENU_MUTED_TEXT{75, 85, 99};
inline const wxColour MENU_LIST_BACKGROUND{255, 255, 255};
inline const wxColour SUMMARY_BACKGROUND{232, 237, 244};
inline const wxColour SUMMARY_CARD{255, 255, 255};
inline const wxColour SUMMARY_TEXT_BACKGROUND{248, 250, 252};

inline constexpr int MENU_WIDTH = 920;
inline constexpr int MENU_HEIGHT = 390;

// Every error box of the program: title "خطأ", an OK button, the error icon. Tests replace how
// it is shown; null restores the box.
using ErrorPresenter = std::function<void(wxWindow* parent, const wxString& message)>;
void set_error_presenter(ErrorPresenter presenter);
void show_error(wxWindow* parent, const wxString& message);

// The error box of a change that may work a moment later (a file another program holds): the
// buttons "إعادة المحاولة" (the default) and "إلغاء"; true when the user asks to try again.
// Tests replace how it is shown; null restores the box.
using RetryPresenter = std::function<bool(wxWindow* parent, const wxString& message)>;
void set_retry_presenter(RetryPresenter presenter);
bool ask_to_retry(wxWindow* parent, const wxString& message);

// Every question before a destructive action: Yes and No, No the default, the warning icon.
// True only for Yes. Tests replace how it is asked; null restores the box.
using QuestionPresenter =
    std::function<bool(wxWindow* parent, const wxString& message, const wxString& title)>;
void set_question_presenter(QuestionPresenter presenter);
bool ask_yes_no(wxWindow* parent, const wxString& message, const wxString& title);

// A message box as wxMessageBox shows it, its OK button labelled "موافق" (GTK's own Arabic
// says "نعم", yes, for OK). Returns what wxMessageBox returns.
int message_box(const wxString& message, const wxString& title, long style, wxWindow* parent);

enum class Axis { width, height };

// A size that fits the display: `base` where there is room, never below `minimum` or above
// `maximum`; a non-zero `margin` is kept free of the display first (but not below `minimum`).
int scaled_dimension(wxSize display, int base, int minimum, int maximum, Axis axis = Axis::width,
                     int margin = 0);
// The same for the current display.
int scaled_dimension(int base, int minimum, int maximum, Axis axis = Axis::width, int margin = 0);

int menu_content_width(wxSize display);
int menu_content_width();
int menu_list_height(wxSize display);
int menu_list_height();

// The look kit's fonts, each made once for the run (the toolkit must be up), in the
// platform's interface face (Segoe UI on Windows, where the family default may lack Arabic).
const wxFont& look_font(int points, wxFontWeight weight);
const wxFont& menu_title_font();
const wxFont& menu_item_font();
const wxFont& menu_hint_font();
// The alignment (of a sizer item or a label's text) that puts it at the right, where the
// reader's line starts; wxALIGN_RIGHT lands at the left in a window the toolkit mirrors.
int align_line_start();
// Gives the control a minimum size that still lets its whole label show.
void at_least(wxWindow* control, wxSize size);
// A dialog button in the item font, at least `min_size` where one is given.
wxButton* create_dialog_button(wxWindow* parent, wxWindowID id, const wxString& label,
                               wxSize min_size = wxDefaultSize);

// A text field lent to a page for the page's life and taken back when the lease goes. Fields
// are made once per window and style and then reused: on GTK every new field in a large font
// that takes the focus leaves tens of kilobytes in the toolkit for good, and pages are built
// afresh at every visit. The holder sets its own font, colours and sizes, and binds its own
// handlers (and unbinds them before the lease goes).
class TextFieldLease {
public:
    TextFieldLease(wxWindow* parent, long style);
    ~TextFieldLease();
    TextFieldLease(const TextFieldLease&) = delete;
    TextFieldLease& operator=(const TextFieldLease&) = delete;

    wxTextCtrl* get() const { return field_; }

private:
    wxTextCtrl* field_;
    long style_;
};

wxStaticText* create_menu_title(wxWindow* parent, const wxString& label);
wxListBox* create_menu_listbox(wxWindow* parent);
// Colours the panel and returns its sizer: title, hint line and list in the middle of the page.
wxSizer* build_centered_menu_sizer(wxWindow* panel, wxWindow* title, wxWindow* listbox);

inline const wxString MENU_HINT = wxString::FromUTF8("استخدم الأسهم للتنقل ثم Enter للاختيار");

// What a screen reader reads when a control takes the focus: its name and, where the page has
// a hint, a description. Every focusable control of a page or dialog gets one.
void set_accessible(wxWindow* control, const wxString& name, const wxString& description = {});
// Exposes a dialog to screen readers as a dialog whose description is its message (`message`
// as plain text, `message_label` the label that shows it), read when the dialog opens.
void describe_dialog(wxDialog* dialog, const wxString& message, wxWindow* message_label = nullptr);

// Calls `voice` each time the keyboard focus reaches the control (Tab, Shift+Tab, a click, the
// program, the first focus of its window), on every platform: wxGTK gives a wxChoice no focus
// event of its own, so a handler bound to wxEVT_SET_FOCUS would stay silent there.
void voice_on_focus(wxWindow* control, std::function<void()> voice);
// Hands a text field's whole value to the screen reader when it takes the focus: GTK reports
// a cut attribute run for Arabic text in an entry, and readers read a pre-filled name short.
void speak_value_on_focus(wxTextCtrl* field);

// Puts the text on the clipboard as plain text; a busy clipboard is left alone, silently.
void copy_text(const wxString& text);

// Every dialog of the program: centred over its parent as soon as it exists, and exposed to
// screen readers as a dialog.
class BaseDialog : public wxDialog {
public:
    BaseDialog(wxWindow* parent, wxWindowID id, const wxString& title,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = wxDialogNameStr);
};

class BasePanel;
class MenuPage;

// The window that shows the pages and keeps which of them is open: the main menu for the whole
// run and at most one sub-menu over it. Pages ask it to move instead of editing it.
class PageHost {
public:
    virtual MenuPage* main_menu() const = 0;
    // The open sub-menu, if any.
    virtual BasePanel* submenu() const = 0;
    // `page`, the open sub-menu, is leaving: the main menu comes back with the focus.
    virtual void close_submenu(BasePanel& page) = 0;

protected:
    ~PageHost() = default;
};

// A page of the main window. The frame shows one page at a time; hidden pages stay in its page
// sizer and take no room.
class BasePanel : public wxPanel {
public:
    explicit BasePanel(wxWindow* parent);

    // Adds the page to the frame's page sizer so that it fills the frame.
    void layout();

    // Escape calls back() when has_back is set; every other key goes on.
    virtual void onHook(wxKeyEvent& event);
    // Leaves a sub-menu for the main menu.
    virtual void back();
    // The window showing the page, when it is the program's main window.
    PageHost* host() const;

    bool has_back = false;
    // The sub-menu that opened an activity page; set by the opener.
    BasePanel* top = nullptr;

protected:
    // Hides the page and destroys it once the event being handled is over, so that a page can
    // leave from inside its own handlers.
    void dispose();
};

// One option of a list menu: its label and the command that `selected` dispatches on (UTF-8).
struct MenuOption {
    const char* label;
    const char* command;
};

// The family of list menus: a title, a hint line and a list whose every move is voiced with
// the clip sounds/menus/<folder>/<position>.wav.
class MenuPage : public BasePanel {
public:
    MenuPage(wxWindow* parent, const wxString& title, std::string folder,
             std::span<const MenuOption> options, bool has_back);

    void onChange(wxCommandEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onClick(wxCommandEvent& event);
    // Carries out the command of the selected option.
    virtual void selected() = 0;
    // Back to the main menu with the home clip, then the main menu's own option voiced.
    void back() override;

    std::string selected_command() const;

    wxListBox* optionsList = nullptr;
    const std::string folder;
};

// A long read-only text over the whole display, with copy, close and an optional action.
class SummaryDialog : public BaseDialog {
public:
    using ActionHandler = std::function<void(SummaryDialog&)>;

    // The action button appears only with both a label and a handler.
    SummaryDialog(wxWindow* parent, const wxString& summary, const wxString& action_label = {},
                  ActionHandler action_handler = {});

    // Keeps the large title inside the card in step with the window title.
    void SetTitle(const wxString& title) override;
    // What a reader says as the dialog opens, after its title: the lines that matter most,
    // which the text's first line would otherwise hide.
    void describe_summary(const wxString& description);

    void onAction(wxCommandEvent& event);
    void onCopy(wxCommandEvent& event);

    static wxSize card_size(wxSize display);

    ActionHandler action_handler;
    // Set by the caller's action handler; read by the caller once the dialog has closed.
    bool replay_requested = false;

    wxPanel* panel = nullptr;
    wxStaticText* title_label = nullptr;
    wxTextCtrl* summary_text = nullptr;
    wxButton* action_button = nullptr;
    wxButton* copy_button = nullptr;
    wxButton* close_button = nullptr;
};

}  // namespace zerbavo::gui
