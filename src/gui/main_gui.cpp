#include "gui/main_gui.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "core/application.h"
#include "core/sound.h"
#include "gui/challenges.h"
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
Page* MainWindow::open_submenu(int home_voice) {
    // The voice starts before the page exists: whatever the page queues then waits behind a
    // clip that plays and is dropped before any of it is heard, even when this thread runs
    // late (unless building the page outlasts the voice). Without that clip the page's own
    // voice-over is what the user hears.
    const bool voiced = sound::play_item("home", home_voice);
    // Hidden first, so that the new page is laid out over the whole window.
    main_menu_->Hide();
    auto* page = new Page(this);
    submenu_ = page;
    page->SetFocus();
    if (voiced) sound::stop_waiting();
    return page;
}

MainPanel::MainPanel(MainWindow* parent)
    : MenuPage(parent, wxString::FromUTF8("القائمة الرئيسية"), "home", options, false),
      window_(*parent) {
    sound::play(STARTUP_CLIP);
    sound::play_item("home", 0, true);
}

void MainPanel::selected() {
    const std::string command = selected_command();
    if (command == "tutorial") {
        window_.open_submenu<TutorialsPage>(0);
    } else if (command == "challenges") {
        window_.open_submenu<ChallengesPage>(1);
    } else if (command == "stats") {
        get_stats();
    } else if (command == "exit") {
        window_.onClose();
    }
}

MainWindow::MainWindow() : wxFrame(nullptr, wxID_ANY, to_wx(application::name)) {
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

    auto* main_menu = new wxMenu;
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

    Bind(wxEVT_CLOSE_WINDOW, static_cast<void (MainWindow::*)(wxCloseEvent&)>(&MainWindow::onClose),
         this);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onClose(); }, exit->GetId());
    Bind(wxEVT_MENU, &MainWindow::onEmail, this, email->GetId());
    Bind(wxEVT_MENU, &MainWindow::onTwitter, this, twitter->GetId());
    Bind(wxEVT_MENU, &MainWindow::onCheckForUpdate, this, update->GetId());
    Bind(wxEVT_MENU, &MainWindow::onAbout, this, about->GetId());

    SetSizer(new wxBoxSizer(wxVERTICAL));
    main_menu_ = new MainPanel(this);
    Show();
    // Readers that take no text from a library hear it as this window's own notifications.
    platform::set_speech_window(GetHandle());
    CallAfter([this] { check_for_updates(false); });
}

MenuPage* MainWindow::main_menu() const { return main_menu_; }

void MainWindow::close_submenu(BasePanel& page) {
    if (submenu_ == &page) submenu_ = nullptr;
    main_menu_->Show();
    Layout();
    main_menu_->SetFocus();
}

void MainWindow::onAbout(wxCommandEvent&) {
    wxMessageBox(about_text(), wxString::FromUTF8("عن البرنامج"), wxOK, this);
}

void MainWindow::onEmail(wxCommandEvent&) {
    platform::open_link(std::string("mailto:") + CONTACT_EMAIL);
}

void MainWindow::onTwitter(wxCommandEvent&) { platform::open_link(TWITTER_URL); }

void MainWindow::onClose(wxCloseEvent&) { onClose(); }

void MainWindow::onClose() {
    sound::stop_all();
    sound::play_to_end("sounds/exit.wav");
    wxTheApp->ExitMainLoop();
}

}  // namespace zerbavo::gui
