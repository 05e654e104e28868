#pragma once
// The main window and the main menu page.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/busyinfo.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include "core/app_update.h"
#include "adapters/startup.h"
#include "core/voice_over.h"
#include "gui/components.h"
#include "gui/post_target.h"
#include "gui/services.h"
#include "platform/installer.h"

namespace zerbavo::gui {

class StatsDialog;

// The contact endpoints of the Help menu.
inline constexpr const char* CONTACT_EMAIL = "zerbavo@example.org";
inline constexpr const char* TWITTER_URL = "https://twitter.com/zerbavo";
// What the main menu plays first, as the program starts.
inline constexpr const char* STARTUP_CLIP = startup::STARTUP_CLIP;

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

    explicit MainPanel(MainWindow& window);
    void selected() override;
    // F5 switches the voice-over mode.
    void onHook(wxKeyEvent& event) override;
    // Shows the voice-over mode under the list.
    void show_voice_over(voice_over::Mode mode);

    // The statistics dialog, modal over the main window.
    void get_stats();
    // The dialog's reset handler.
    static void reset_stats(StatsDialog& dialog);

    wxStaticText* voice_over_label = nullptr;

private:
    MainWindow& window_;
};

class MainWindow : public wxFrame, public PageHost {
public:
    explicit MainWindow(Services& services);

    void onAbout(wxCommandEvent& event);
    void onEmail(wxCommandEvent& event);
    void onTwitter(wxCommandEvent& event);
    // Stops every sound, plays the exit clip to its end and ends the main loop; the frame stays.
    void onClose(wxCloseEvent& event);
    void onClose();

    ~MainWindow() override;

    // The update check: silent at start-up, on demand from the Help menu.
    void onCheckForUpdate(wxCommandEvent& event);
    void check_for_updates(bool manual);
    // Body of the check thread: fetches and posts exactly one outcome.
    static void run_update_check(PostTarget<MainWindow> window, bool manual, UpdateSource source);
    void finish_update_check();
    void onUpdateCheckFailed(bool manual, const std::string& message);
    void onUpdateCheckFinished(const app_update::UpdateInfo& update_info, bool manual);
    void prompt_for_update(const app_update::UpdateInfo& update_info);
    // Ends the program while the installer runs, without the exit clip; the open pages leave
    // first, as on closing.
    void exit_after_update_installer();

    wxWindow& frame() override { return *this; }
    Services& services() const override { return services_; }
    // The voice-over mode chosen from the menu bar or with F5 on the main menu: stored, shown
    // on the main menu and in the menu bar, and spoken.
    void set_voice_over(voice_over::Mode mode);
    wxMenuItem* voice_over_automatic = nullptr;
    wxMenuItem* voice_over_always = nullptr;

    MenuPage* main_menu() const override;
    BasePanel& top() const override;
    BasePanel* submenu() const override;
    void push(BasePanel& page) override;
    void pop(BasePanel& page) override;
    void replace(BasePanel& page, BasePanel& next) override;
    // Opens the sub-menu `Page` over the main menu, with the focus. What is heard is the
    // voice-over of the main menu's option `home_command`, or, when it has none, whatever the
    // page queues.
    template <class Page>
    Page& open_submenu(const std::string& home_command);

    bool update_check_running = false;
    // The running check answers as a manual one: the user asked, by starting it or meanwhile.
    bool update_check_manual = false;
    std::unique_ptr<wxBusyInfo> update_busy;
    PostTarget<MainWindow> post_target{this};

private:
    // Every page above the main menu leaves through its own way out, the top first.
    void close_pages();

    Services& services_;
    MainPanel* main_menu_ = nullptr;
    // From the main menu at the bottom to the page shown. Weak: a page destroyed by other
    // means than pop (tests) simply drops out.
    std::vector<wxWeakRef<BasePanel>> pages_;
    void drop_gone();
};

// A fast download passes every tenth within milliseconds: speech would flood the screen reader.
inline constexpr std::chrono::seconds PROGRESS_SPEECH_INTERVAL{2};

// Downloads the installer with progress and cancel, then starts it.
class UpdateDownloadDialog : public wxDialog {
public:
    // `ca_bundle`: the download's own trust store; empty: the system's.
    UpdateDownloadDialog(wxWindow* parent, app_update::UpdateInfo update_info,
                         std::function<void()> install_handler = {},
                         std::filesystem::path ca_bundle = {});
    ~UpdateDownloadDialog() override;

    // Once the modal run is over, posts the install handler if the installer was started: a
    // handler run inside the run would end the program under the dialog's feet.
    int ShowModal() override;

    void start_download();
    void update_progress(std::uint64_t downloaded, std::uint64_t total);
    void on_download_finished(const std::filesystem::path& download_path);
    void on_download_failed(const std::string& message);
    void on_download_cancelled();
    void install_downloaded_update();
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    app_update::UpdateInfo update_info;
    std::function<void()> install_handler;
    std::filesystem::path ca_bundle;
    // How its error boxes are shown.
    Presenters presenters;
    std::optional<std::filesystem::path> download_path;
    bool download_failed = false;
    // Shared with the download thread, which only reads it.
    std::shared_ptr<app_update::CancelEvent> cancel_event;
    bool downloading = true;
    wxStaticText* status_label = nullptr;
    wxGauge* gauge = nullptr;
    wxButton* cancel_button = nullptr;

    // Only Windows can run the installer; elsewhere the dialog says where the file was saved.
    // Tests stand in for the start, which cannot run here.
    bool can_install = platform::INSTALLERS_SUPPORTED;
    std::function<platform::InstallerStart(const std::filesystem::path&)> start_installer =
        [](const std::filesystem::path& file) { return platform::start_installer(file); };
    // What progress speech is timed by; tests set their own.
    std::function<std::chrono::steady_clock::time_point()> clock = [] {
        return std::chrono::steady_clock::now();
    };

private:
    // What the download thread takes with it; never the dialog itself.
    struct DownloadJob {
        app_update::UpdateInfo update_info;
        std::filesystem::path ca_bundle;
        std::shared_ptr<app_update::CancelEvent> cancel_event;
        PostTarget<UpdateDownloadDialog> dialog;
    };
    // Body of the download thread.
    static void download_update(DownloadJob job);
    // The service's progress callback (download thread): hands the figures on.
    static void on_download_progress(const PostTarget<UpdateDownloadDialog>& dialog,
                                     std::uint64_t downloaded, std::uint64_t total);

    // Progress speech: whether it may be heard now, at most once a PROGRESS_SPEECH_INTERVAL.
    bool may_speak_progress();

    int spoken_steps_ = 0;
    std::optional<std::chrono::steady_clock::time_point> last_spoken_;
    bool installer_started_ = false;
    PostTarget<UpdateDownloadDialog> post_target_;
};

}  // namespace zerbavo::gui
