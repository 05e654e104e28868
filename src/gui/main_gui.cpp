/*
 * Builds the main frame with its menu bar and keeps the stack of pages shown in it, the main menu
 * at the bottom. An option chosen there opens a page through push, which hides the page below; pop
 * takes the top page off and shows the one beneath, and replace swaps the top one. The stack holds
 * weak references, so these operations first clear out entries whose page is gone. F5 and the menu
 * bar both change the voice-over mode through set_voice_over. Closing unwinds the pages before the
 * sounds are stopped and the main loop ends.
 */
#include "gui/main_gui.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "adapters/screen_reader.h"
#include "adapters/sound.h"
#include "core/application.h"
#include "core/config.h"
#include "core/voicing.h"
#include "gui/challenges.h"
#include "gui/components.h"
#include "gui/text.h"
#include "gui/tutorials.h"
#include "platform/gui/toolkit.h"
#include "platform/platform.h"

namespace zerbavo::gui {

wxString about_text() {
    return wxString::FromUTF8("اسم البرنامج: زيربافو.\n") + wxString::FromUTF8("الإصدار: ") +
           to_wx(application::version) + ".\n" + "\n" +
           wxString::FromUTF8(
               "الوصف: يهدف هذا البرنامج إلى تدريب المستخدم الكفيف على إتقان مهارات الكتابة على "
               "لوحة المفاتيح.\n") +
           "\t\t";
}

template <class Page>
Page& MainWindow::open_submenu(const std::string& home_command) {
    // The voice starts before the page exists: whatever the page queues then waits behind a
    // clip that plays and is dropped before any of it is heard, even when this thread runs
    // late (unless building the page outlasts the voice). Without that clip the page's own
    // voice-over is what the user hears.
    const bool voiced = main_menu_->voice_option(home_command);
    Page& page = open<Page>();
    page.SetFocus();
    if (voiced) services().sound->stop_waiting();
    return page;
}

MainPanel::MainPanel(MainWindow& window)
    : MenuPage(window, wxString::FromUTF8("القائمة الرئيسية"), "home", options, false),
      window_(window) {
    voice_over_label = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                        wxDefaultSize, wxALIGN_CENTER_HORIZONTAL);
    voice_over_label->SetFont(menu_hint_font());
    voice_over_label->SetForegroundColour(MENU_MUTED_TEXT);
    // Added to the sizer that already holds the list, the label lands beneath it. If the list has
    // no sizer, the label is still created and only goes unplaced.
    if (wxSizer* content = optionsList->GetContainingSizer())
        content->Add(voice_over_label, 0, wxEXPAND | wxTOP, 12);
    show_voice_over(window.services().voice_over->mode());
    player().play(STARTUP_CLIP);
    voice_option(options[0].command, true);
}

void MainPanel::onHook(wxKeyEvent& event) {
    // Only a bare F5 switches the mode: with Ctrl, Alt or Shift held it goes on to MenuPage like
    // other keys. The early return keeps the handled key from the base handler.
    if (event.GetKeyCode() == WXK_F5 && !event.HasAnyModifiers()) {
        window_.set_voice_over(window_.services().voice_over->mode() == voice_over::Mode::automatic
                                   ? voice_over::Mode::always
                                   : voice_over::Mode::automatic);
        return;
    }
    MenuPage::onHook(event);
}

void MainPanel::show_voice_over(voice_over::Mode mode) {
    voice_over_label->SetLabel(to_wx(voice_over::announcement(mode)));
    // The announcements differ in length, so the page is laid out again to fit the new text.
    Layout();
}

// Dispatches on the command string of the chosen option, so each string here must match one in
// `options`; a command without a branch does nothing. Exit takes the same path as the menu item
// and the frame's close event.
void MainPanel::selected() {
    const std::string command = selected_command();
    if (command == "tutorial") {
        window_.open_submenu<TutorialsPage>(command);
    } else if (command == "challenges") {
        window_.open_submenu<ChallengesPage>(command);
    } else if (command == "stats") {
        get_stats();
    } else if (command == "exit") {
        window_.onClose();
    }
}

MainWindow::MainWindow(Services& services)
    : wxFrame(nullptr, wxID_ANY, to_wx(application::name)), services_(services) {
    // Before any child exists, so that everything inside is laid out right to left even
    // when the Arabic locale is missing.
    SetLayoutDirection(wxLayout_RightToLeft);
    // Sized before centring: without a window manager that maximises it, the window still
    // covers the display.
    SetSize(wxGetDisplaySize());
    Centre();
    Maximize();
    SetBackgroundColour(wxColour(240, 240, 240));
    platform::set_program_icon(this);

    // The menus need no delete: AppendSubMenu and Append hand them to their parent menu or bar,
    // and SetMenuBar hands the bar to the frame.
    auto* main_menu = new wxMenu;
    auto* voice = new wxMenu;
    // Radio items appended one after the other form one group, so checking either clears the
    // other. An item put between them would split the group.
    voice_over_automatic =
        voice->AppendRadioItem(wxID_ANY, to_wx(voice_over::label(voice_over::Mode::automatic)));
    voice_over_always =
        voice->AppendRadioItem(wxID_ANY, to_wx(voice_over::label(voice_over::Mode::always)));
    main_menu->AppendSubMenu(voice, wxString::FromUTF8("التعليق الصوتي"));
    // The part after the tab is the keyboard shortcut, not text of the label.
    wxMenuItem* exit = main_menu->Append(wxID_ANY, wxString::FromUTF8("خروج\tctrl+w"));
    auto* contact = new wxMenu;
    wxMenuItem* email = contact->Append(wxID_ANY, wxString::FromUTF8("البريد الالكتروني"));
    wxMenuItem* twitter = contact->Append(wxID_ANY, "Twitter");
    auto* help = new wxMenu;
    help->AppendSubMenu(contact, wxString::FromUTF8("تواصل مع المطور"));
    wxMenuItem* update = help->Append(wxID_ANY, wxString::FromUTF8("البحث عن تحديث"));
    wxMenuItem* about = help->Append(wxID_ANY, wxString::FromUTF8("حول البرنامج"));
    auto* bar = new wxMenuBar;
    bar->Append(main_menu, wxString::FromUTF8("القائمة الرئيسية"));
    bar->Append(help, wxString::FromUTF8("مساعدة"));
    SetMenuBar(bar);

    // onClose is overloaded, and Bind cannot tell which one is meant without the cast.
    Bind(wxEVT_CLOSE_WINDOW, static_cast<void (MainWindow::*)(wxCloseEvent&)>(&MainWindow::onClose),
         this);
    // The items were appended with wxID_ANY, so their real ids exist only from then on and are
    // asked for with GetId.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onClose(); }, exit->GetId());
    Bind(wxEVT_MENU, &MainWindow::onEmail, this, email->GetId());
    Bind(wxEVT_MENU, &MainWindow::onTwitter, this, twitter->GetId());
    Bind(wxEVT_MENU, &MainWindow::onCheckForUpdate, this, update->GetId());
    Bind(wxEVT_MENU, &MainWindow::onAbout, this, about->GetId());
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { set_voice_over(voice_over::Mode::automatic); },
        voice_over_automatic->GetId());
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { set_voice_over(voice_over::Mode::always); },
        voice_over_always->GetId());
    (services_.voice_over->mode() == voice_over::Mode::always ? voice_over_always
                                                              : voice_over_automatic)
        ->Check();

    SetSizer(new wxBoxSizer(wxVERTICAL));
    // The main menu goes in first and stays at index 0. Other methods lean on this: a stack size
    // above 1 means that a page is open over the menu.
    main_menu_ = new MainPanel(*this);
    pages_.emplace_back(main_menu_);
    Show();
    // Readers that take no text from a library hear it as this window's own notifications.
    platform::set_speech_window(GetHandle());
    // Deferred until events are processed, so the check starts after the constructor has returned.
    CallAfter([this] { check_for_updates(false); });
}

MenuPage* MainWindow::main_menu() const { return main_menu_; }

// Storing comes first. When it fails, the error is shown and the method returns before the label
// and the speech can announce a mode that was not stored.
void MainWindow::set_voice_over(voice_over::Mode mode) {
    try {
        services_.voice_over->store_mode(mode);
    } catch (const config::ConfigError& error) {
        services_.presenters.show_error(this, to_wx(error.what()));
        return;
    }
    (mode == voice_over::Mode::always ? voice_over_always : voice_over_automatic)->Check();
    main_menu_->show_voice_over(mode);
    // Nothing focused shows the change: it is said whatever the mode.
    services_.speech.speak(voice_over::announcement(mode));
}

// Being const, it cannot clear out dead entries and steps over them instead. With the menu, a live
// page and a destroyed one on the stack, it returns the live page.
BasePanel& MainWindow::top() const {
    for (auto page = pages_.rbegin(); page != pages_.rend(); ++page)
        if (*page) return **page;
    return *main_menu_;
}

// Index 1 is the page directly above the main menu, however many lie on top of it. The result is
// null when no page is open, and also when that page was destroyed and its entry not yet dropped.
BasePanel* MainWindow::submenu() const { return pages_.size() > 1 ? pages_[1].get() : nullptr; }

void MainWindow::drop_gone() {
    std::erase_if(pages_, [](const wxWeakRef<BasePanel>& page) { return !page; });
}

// Dead entries go first because back() is dereferenced at once. Focus is left to the caller, as
// open_submenu does.
void MainWindow::push(BasePanel& page) {
    drop_gone();
    pages_.back()->Hide();
    pages_.emplace_back(&page);
    page.Show();
    Layout();
}

void MainWindow::pop(BasePanel& page) {
    drop_gone();
    // Only the top page can be popped, and never the main menu. This also makes a second pop of
    // the same page harmless, since it is no longer on top.
    if (pages_.size() < 2 || pages_.back() != &page) return;
    pages_.pop_back();
    page.Hide();
    // Destruction is put off until the application is idle, so a page may pop itself from its own
    // event handler, and it still exists for its return clip below.
    if (!wxTheApp->IsScheduledForDestruction(&page)) wxTheApp->ScheduleForDestruction(&page);
    BasePanel& below = *pages_.back();
    below.Show();
    Layout();
    below.SetFocus();
    page.play_return_clip();
}

// Unlike pop, this neither shows the page below nor plays a return clip, and it leaves the focus
// alone.
void MainWindow::replace(BasePanel& page, BasePanel& next) {
    drop_gone();
    if (pages_.size() < 2 || pages_.back() != &page) return;
    page.Hide();
    if (!wxTheApp->IsScheduledForDestruction(&page)) wxTheApp->ScheduleForDestruction(&page);
    // The entry is overwritten in place, so the depth stays the same: menu and A become menu and
    // B.
    pages_.back() = &next;
    next.Show();
    Layout();
}

void MainWindow::close_pages() {
    // The top is looked up afresh in each round, because back() may remove the page, leave it
    // there or put another in its place.
    for (drop_gone(); pages_.size() > 1; drop_gone()) {
        BasePanel* page = pages_.back();
        page->back();
        // A page already on its way out comes off all the same.
        if (pages_.back() == page) pop(*page);
    }
}

void MainWindow::onAbout(wxCommandEvent&) {
    message_box(about_text(), wxString::FromUTF8("عن البرنامج"), wxOK, this);
}

void MainWindow::onEmail(wxCommandEvent&) {
    platform::open_link(std::string("mailto:") + CONTACT_EMAIL);
}

void MainWindow::onTwitter(wxCommandEvent&) { platform::open_link(TWITTER_URL); }

void MainWindow::onClose(wxCloseEvent&) { onClose(); }

void MainWindow::onClose() {
    // Every page leaves as on Escape, so that a sitting's answers are stored; the clips they
    // start are stopped at once.
    close_pages();
    // This must come before the exit clip, which it would otherwise cut off.
    services_.sound->stop_all();
    services_.sound->play_to_end("sounds/exit.wav");
    wxTheApp->ExitMainLoop();
}

}  // namespace zerbavo::gui
