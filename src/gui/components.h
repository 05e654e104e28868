#pragma once
// The look kit shared by every page and dialog, and the page and dialog bases.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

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
#include <wx/timer.h>

#include "core/clip_catalogue.h"
#include "core/exercise.h"

namespace zerbavo::sound {
class Player;
}
namespace zerbavo::screen_reader {
class Speech;
}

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

using ErrorPresenter = std::function<void(wxWindow* parent, const wxString& message)>;
using RetryPresenter = std::function<bool(wxWindow* parent, const wxString& message)>;
using QuestionPresenter =
    std::function<bool(wxWindow* parent, const wxString& message, const wxString& title)>;

// The program's boxes. A test that builds the services puts its own way of answering them in;
// an empty member shows the real box.
struct Presenters {
    ErrorPresenter error = {};
    RetryPresenter retry = {};
    QuestionPresenter question = {};

    // Every error box of the program: title "خطأ", an OK button, the error icon.
    void show_error(wxWindow* parent, const wxString& message) const;
    // The error box of a change that may work a moment later (a file another program holds):
    // the buttons "إعادة المحاولة" (the default) and "إلغاء"; true when the user asks to try
    // again.
    bool ask_to_retry(wxWindow* parent, const wxString& message) const;
    // Every question before a destructive action: Yes and No, No the default, the warning icon.
    // True only for Yes.
    bool ask_yes_no(wxWindow* parent, const wxString& message, const wxString& title) const;
};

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

// A focused control's description that changes as the page goes on: the typing field's, which
// carries the item asked, or a page's, which holds the words of its clip (braille reads it,
// and a reader says it as it changes). Changed when core says, which may be once the clip
// now sounding has ended.
class ItemDescription : private wxTimer {
public:
    // `idle`: the description while no item is asked.
    ItemDescription(wxWindow* field, wxString idle);
    // Voices `cues`, which ask `item` (empty: none), and gives the field its description.
    void voice(const std::vector<exercise::Cue>& cues, const std::string& item,
               const clips::Catalogue* clips);
    // Describes the field with `item` at once, nothing voiced.
    void show(const std::string& item);
    // Describes the field with `words`, those of the clip now starting, when core says.
    void follow(const std::string& words);
    // What the field's description is now.
    const wxString& shown() const { return shown_; }

private:
    void Notify() override;
    wxString text_for(const std::string& item) const;

    wxWindow* field_;
    wxString idle_;
    wxString shown_;
    wxString pending_;  // once the clip now sounding has ended
};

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
class Services;

// The window that shows the pages: a stack with the main menu at its bottom for the whole run,
// of which only the top page is shown. Hidden pages stay in the window's page sizer and take no
// room. Pages ask it to move instead of editing it.
class PageHost {
public:
    // The window every page is a child of.
    virtual wxWindow& frame() = 0;
    // What the run shares: the results file, the random source, the curriculum...
    virtual Services& services() const = 0;
    // Never null.
    virtual MenuPage* main_menu() const = 0;
    // The page shown now.
    virtual BasePanel& top() const = 0;
    // The page right above the main menu, if any: the open sub-menu.
    virtual BasePanel* submenu() const = 0;
    // Hides the page shown and shows `page`, built over it, in its place.
    virtual void push(BasePanel& page) = 0;
    // `page`, the top, goes: it is destroyed once the event being handled is over (a page may
    // leave from inside its own handlers), and the page below comes back with the focus and
    // then hears `page`'s return clip. The main menu never goes.
    virtual void pop(BasePanel& page) = 0;
    // `page`, the top, gives its place to `next`, built while `page` was hidden; no clip.
    virtual void replace(BasePanel& page, BasePanel& next) = 0;

    // Builds `Page` over the page shown and pushes it. The shown page hides first, so that the
    // new one is laid out over the whole window.
    template <class Page, class... Args>
    Page& open(Args&&... args);

protected:
    ~PageHost() = default;
};

// A page of the main window, built with the window's PageHost.
class BasePanel : public wxPanel {
public:
    explicit BasePanel(PageHost& host);

    // Adds the page to the frame's page sizer so that it fills the frame.
    void layout();

    // Escape calls back() when has_back is set; every other key goes on.
    virtual void onHook(wxKeyEvent& event);
    // The one way off the page, for Escape, its own way out, the end of its activity and the
    // window closing alike: the page settles what it keeps (leave), then the host takes it off.
    void back();
    // What is heard once the page below has come back.
    virtual void play_return_clip() {}

    PageHost& host() const { return host_; }
    // The run's sound player and speech, from the services.
    sound::Player& player() const;
    screen_reader::Speech& speech() const;
    // The clips the exercises voice, read once for the run.
    std::shared_ptr<const clips::Catalogue> clips() const;

    bool has_back = false;

protected:
    // Stops and stores what the page must before it goes; false when it is going already.
    virtual bool leave() { return true; }

private:
    PageHost& host_;
    bool gone_ = false;
};

template <class Page, class... Args>
Page& PageHost::open(Args&&... args) {
    top().Hide();
    auto* page = new Page(*this, std::forward<Args>(args)...);
    push(*page);
    return *page;
}

// One option of a list menu: its label and the command that `selected` dispatches on (UTF-8).
struct MenuOption {
    const char* label;
    const char* command;
};

// The family of list menus: a title, a hint line and a list whose every move is voiced with
// the clip of the option's command (clips::Catalogue::menu_clip).
class MenuPage : public BasePanel {
public:
    MenuPage(PageHost& host, const wxString& title, std::string folder,
             std::span<const MenuOption> options, bool has_back);

    void onChange(wxCommandEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onClick(wxCommandEvent& event);
    // Carries out the command of the selected option.
    virtual void selected() = 0;
    // Back on the main menu: the home clip, then the main menu's own option voiced.
    void play_return_clip() override;

    std::string selected_command() const;
    std::string command_at(int position) const;
    // The voice-over of an option, now or after what plays; false when it has none to play.
    bool voice_option(const std::string& command, bool wait = false) const;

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
