#pragma once
// The main window and the main menu page.

#include <memory>
#include <string>

#include <wx/busyinfo.h>
#include <wx/frame.h>
#include <wx/string.h>

#include "gui/components.h"

namespace zerbavo::gui {

class StatsDialog;

// The contact endpoints of the Help menu.
inline constexpr const char* CONTACT_EMAIL = "zerbavo@example.org";
inline constexpr const char* TWITTER_URL = "https://twitter.com/zerbavo";

// The text of the About box.
wxString about_text();

// The main menu: built once by the window and kept for the whole run.
class MainWindow;

class MainPanel : public MenuPage {
public:
    static constexpr MenuOption options[] = {
        {"النظام التعليمي", "tutorial"},
        {"التحديات", "challenges"},
        {"الإحصائيات", "stats"},
        {"خروج", "exit"},
    };

    explicit MainPanel(MainWindow* parent);
    void selected() override;

    // The statistics dialog, modal over the main window.
    void get_stats();
    // The dialog's report builder and reset handler.
    static std::string build_stats_summary();
    static void reset_stats(StatsDialog& dialog);

private:
    MainWindow& window_;
};

class MainWindow : public wxFrame, public PageHost {
public:
    MainWindow();

    void onAbout(wxCommandEvent& event);
    void onEmail(wxCommandEvent& event);
    void onTwitter(wxCommandEvent& event);
    // Stops every sound, plays the exit clip to its end and ends the main loop; the frame stays.
    void onClose(wxCloseEvent& event);
    void onClose();

    // The update check; later work fills these in.
    void onCheckForUpdate(wxCommandEvent& event);
    void check_for_updates(bool manual);

    MenuPage* main_menu() const override;
    BasePanel* submenu() const override { return submenu_; }
    // Hides the main menu and opens the sub-menu `Page` over it, with the focus.
    template <class Page>
    Page* open_submenu();
    void close_submenu(BasePanel& page) override;

    bool update_check_running = false;
    std::unique_ptr<wxBusyInfo> update_busy;

private:
    MainPanel* main_menu_ = nullptr;
    BasePanel* submenu_ = nullptr;
};

}  // namespace zerbavo::gui
