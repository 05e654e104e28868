// The update check of the main window and the download dialog.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "adapters/update_client.h"
#include "core/application.h"
#include "core/paths.h"
#include "core/voice.h"
#include "gui/components.h"
#include "gui/main_gui.h"
#include "gui/text.h"

namespace zerbavo::gui {
namespace {

const char* const CHECK_TITLE = "البحث عن تحديث";

// What the user must know is spoken as well as shown.
void say(const wxString& text) { voice::output().speak(to_utf8(text)); }
// The text of a box: a running reader reads the box itself.
void say_shown(const wxString& text) {
    if (voice::output().speaks_shown_text()) say(text);
}

// The text is spoken before the box opens, because the call below returns only when the user has
// answered. Its result is the button chosen, which prompt_for_update compares with wxYES.
int message_box(wxWindow* parent, const wxString& text, const char* title, long style) {
    say_shown(text);
    return gui::message_box(text, wxString::FromUTF8(title), style, parent);
}

wxString megabytes(std::uint64_t bytes) {
    char text[32];
    // One megabyte counts as 1024 * 1024 bytes here, so 1572864 bytes give "1.5". Even the largest
    // 64-bit count needs only 16 characters, well within the buffer.
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1048576.0);
    return text;
}

// The maker's web site: the update address up to its path.
wxString maker_site() {
    const std::string url = app_update::VERSION_INFO_URL;
    const std::size_t path = url.find('/', url.find("://") + 3);
    return to_wx(url.substr(0, path == std::string::npos ? url.size() : path + 1));
}

}  // namespace

// --- the check --------------------------------------------------------------------------------

MainWindow::~MainWindow() { post_target.forget(); }

void MainWindow::onCheckForUpdate(wxCommandEvent&) { check_for_updates(true); }

void MainWindow::check_for_updates(bool manual) {
    if (update_check_running) {
        // The asker waits for the running check, which then answers as if they had started it:
        // a box of its own would stand over the busy one.
        if (!manual) return;
        say(wxString::FromUTF8("يجري البحث عن تحديث الآن."));
        // Only the first request during a silent check gets here: it raises the flag and puts up
        // the busy box. Later ones are merely told that a check is running.
        if (!update_check_manual) {
            update_check_manual = true;
            update_busy =
                std::make_unique<wxBusyInfo>(wxString::FromUTF8("جاري البحث عن تحديث..."), this);
        }
        return;
    }
    // Set before the thread starts and cleared only in finish_update_check, so two checks never
    // run side by side.
    update_check_running = true;
    update_check_manual = manual;
    if (manual) {
        const wxString busy = wxString::FromUTF8("جاري البحث عن تحديث...");
        say(busy);
        update_busy = std::make_unique<wxBusyInfo>(busy, this);
    }
    // Never waited for: a check still running when the program ends is abandoned.
    std::thread(run_update_check, post_target, manual, services_.update_source).detach();
}

// Runs on its own thread with copies of all it needs and reaches the window only through posted
// calls. `manual` is what held at the start; the handlers combine it with update_check_manual,
// which may have changed since. Failures are caught because an exception that leaves a thread's
// function ends the program.
void MainWindow::run_update_check(PostTarget<MainWindow> window, bool manual, UpdateSource source) {
    try {
        app_update::UpdateInfo info =
            app_update::fetch_update_info(10, source.address, source.ca_bundle);
        window.post([info = std::move(info), manual](MainWindow& w) {
            w.onUpdateCheckFinished(info, manual);
        });
    } catch (const std::exception& error) {
        window.post([message = app_update::failure_explanation(error), manual](MainWindow& w) {
            w.onUpdateCheckFailed(manual, message);
        });
    }
}

// Both outcome handlers call this before they show a box, so the busy box is gone by then and a
// new check may be started.
void MainWindow::finish_update_check() {
    update_check_running = false;
    update_check_manual = false;
    update_busy.reset();
}

void MainWindow::onUpdateCheckFailed(bool manual, const std::string& message) {
    // Must be read before finish_update_check clears the flag. A check started silently (false)
    // during which the user asked (true) counts as manual and gets an answer.
    manual = manual || update_check_manual;
    finish_update_check();
    if (!manual) return;
    message_box(this, wxString::FromUTF8("تعذر البحث عن تحديث.\n") + to_wx(message), CHECK_TITLE,
                wxOK | wxICON_ERROR);
}

void MainWindow::onUpdateCheckFinished(const app_update::UpdateInfo& update_info, bool manual) {
    manual = manual || update_check_manual;
    finish_update_check();
    // An available update is offered after a silent check too; that there is none is said only to
    // a user who asked.
    if (update_info.available) {
        prompt_for_update(update_info);
    } else if (manual) {
        message_box(this,
                    wxString::FromUTF8("أنت تستخدم أحدث إصدار: ") + application::version + ".",
                    CHECK_TITLE, wxOK | wxICON_INFORMATION);
    }
}

void MainWindow::prompt_for_update(const app_update::UpdateInfo& update_info) {
    if (services_.locations.packaged) {
        // The package is updated as it was installed: there is no installer to download.
        const wxString text = wxString::FromUTF8("يتوفر إصدار جديد: ") +
                              to_wx(update_info.version) + ".\n" +
                              wxString::FromUTF8("الإصدار المثبت: ") + application::version +
                              ".\n" + wxString::FromUTF8("نزّل حزمته من \u2066") + maker_site() +
                              wxString::FromUTF8("\u2069 وثبّتها.");
        // The characters U+2066 and U+2069 around the site isolate it as left-to-right text, so
        // that the surrounding Arabic does not reorder the address.
        message_box(this, text, "تحديث جديد", wxOK | wxICON_INFORMATION);
        return;
    }
    const wxString text = wxString::FromUTF8("يتوفر تحديث جديد.\n") +
                          wxString::FromUTF8("الإصدار الحالي: ") + application::version + ".\n" +
                          wxString::FromUTF8("الإصدار الجديد: ") + to_wx(update_info.version) +
                          ".\n\n" + wxString::FromUTF8("هل تريد تنزيل التحديث الآن؟");
    if (message_box(this, text, "تحديث جديد", wxYES_NO | wxYES_DEFAULT | wxICON_INFORMATION) !=
        wxYES)
        return;
    // The dialog lives on the stack for the length of its modal run. The handler captures the
    // window, not the dialog, because ShowModal posts it to run later.
    UpdateDownloadDialog dialog(
        this, update_info, [this] { exit_after_update_installer(); },
        services_.update_source.ca_bundle);
    // Setting this after construction is early enough: the constructor only schedules the
    // download, so no error box can come up before the modal run.
    dialog.presenters = services_.presenters;
    dialog.ShowModal();
}

void MainWindow::exit_after_update_installer() {
    close_pages();
    // Comes after close_pages so that clips started by the leaving pages are cut off as well.
    services_.sound->stop_all();
    Destroy();
    wxTheApp->ExitMainLoop();
}

// --- the download dialog ------------------------------------------------------------------------

UpdateDownloadDialog::UpdateDownloadDialog(wxWindow* parent, app_update::UpdateInfo info,
                                           std::function<void()> handler,
                                           std::filesystem::path trust)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("تنزيل التحديث")),
      update_info(std::move(info)),
      install_handler(std::move(handler)),
      ca_bundle(std::move(trust)),
      cancel_event(std::make_shared<app_update::CancelEvent>()),
      post_target_(this) {
    SetSize(620, 260);
    CentreOnParent();

    auto* panel = new wxPanel(this);
    panel->SetBackgroundColour(MENU_BACKGROUND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    status_label = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8("جاري تنزيل التحديث..."),
                                    wxDefaultPosition, wxDefaultSize, wxALIGN_CENTER);
    status_label->SetFont(menu_item_font());
    status_label->SetForegroundColour(MENU_TEXT);
    // The range of 100 lets update_progress pass percentages directly.
    gauge = new wxGauge(panel, wxID_ANY, 100);
    set_accessible(gauge, wxString::FromUTF8("تقدم التنزيل"));
    // With the id wxID_CANCEL, the toolkit also presses this button when the user hits Escape.
    cancel_button = create_dialog_button(panel, wxID_CANCEL, wxString::FromUTF8("إلغاء التنزيل"),
                                         wxSize(210, 60));
    sizer->AddStretchSpacer(1);
    sizer->Add(status_label, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 24);
    sizer->Add(gauge, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 24);
    sizer->Add(cancel_button, 0, wxALIGN_CENTER | wxBOTTOM, 18);
    sizer->AddStretchSpacer(1);
    panel->SetSizer(sizer);
    SetSizer(outer);
    Layout();

    describe_dialog(this, status_label->GetLabel(), status_label);

    cancel_button->Bind(wxEVT_BUTTON, &UpdateDownloadDialog::onCancel, this);
    Bind(wxEVT_CLOSE_WINDOW, &UpdateDownloadDialog::onClose, this);
    // Both calls wait for the event loop, which gives the caller time to finish setting up the
    // dialog. They run in the order queued: the button has the focus before the download is
    // announced.
    CallAfter([this] { cancel_button->SetFocus(); });
    CallAfter([this] { start_download(); });
}

// The detached thread may still hold a copy of this target when the dialog goes, so the target is
// told to forget the dialog.
UpdateDownloadDialog::~UpdateDownloadDialog() { post_target_.forget(); }

int UpdateDownloadDialog::ShowModal() {
    const int result = wxDialog::ShowModal();
    // Posted to the application, not the dialog: it runs after the dialog has gone.
    if (installer_started_ && install_handler) wxTheApp->CallAfter(install_handler);
    return result;
}

void UpdateDownloadDialog::start_download() {
    say(status_label->GetLabel());
    // The job holds copies, and shares ownership of the cancel event, so the thread can go on
    // using them after the dialog is destroyed.
    DownloadJob job{update_info, ca_bundle, cancel_event, post_target_};
    // Never waited for; a download still running when the program ends is abandoned.
    std::thread(download_update, std::move(job)).detach();
}

void UpdateDownloadDialog::download_update(DownloadJob job) {
    app_update::DownloadOptions options;
    // Capturing `job` by reference works because it is this function's own parameter and outlives
    // the download call. For the same reason the raw pointer to the cancel event below stays
    // valid.
    options.progress_callback = [&job](std::uint64_t downloaded, std::uint64_t total) {
        on_download_progress(job.dialog, downloaded, total);
    };
    options.cancel_event = job.cancel_event.get();
    options.sha256 = job.update_info.sha256;
    options.ca_bundle = job.ca_bundle;
    // One outcome is posted: finished, cancelled or failed. The handler for cancellation stands
    // before the general one, so that a cancelled download is not reported as a failure.
    try {
        std::filesystem::path path =
            app_update::download_update(job.update_info.url, job.update_info.version, options);
        job.dialog.post(
            [path = std::move(path)](UpdateDownloadDialog& d) { d.on_download_finished(path); });
    } catch (const app_update::UpdateCancelled&) {
        job.dialog.post([](UpdateDownloadDialog& d) { d.on_download_cancelled(); });
    } catch (const std::exception& error) {
        job.dialog.post([message = app_update::failure_explanation(error)](
                            UpdateDownloadDialog& d) { d.on_download_failed(message); });
    }
}

void UpdateDownloadDialog::on_download_progress(const PostTarget<UpdateDownloadDialog>& dialog,
                                                std::uint64_t downloaded, std::uint64_t total) {
    // Runs on the download thread, so it touches no control itself and leaves that to the posted
    // call.
    dialog.post(
        [downloaded, total](UpdateDownloadDialog& d) { d.update_progress(downloaded, total); });
}

void UpdateDownloadDialog::update_progress(std::uint64_t downloaded, std::uint64_t total) {
    // Figures may still arrive after a cancel; they must not overwrite the text that onCancel has
    // set.
    if (!downloading) return;
    const wxString prefix = wxString::FromUTF8("جاري تنزيل التحديث... ");
    // A total of 0 means that the size is unknown. The gauge then only pulses, and megabytes take
    // the place of the percentage.
    if (total != 0) {
        const double share = static_cast<double>(downloaded) / static_cast<double>(total) * 100.0;
        // The fraction is cut off, so 3 of 8 bytes (37.5) show as 37%. The cap holds the gauge in
        // range if more arrives than was announced.
        const int percent = std::min(static_cast<int>(share), 100);
        gauge->SetValue(percent);
        status_label->SetLabel(prefix + wxString::Format("%d%%", percent));
        // The tenths passed, at most one every two seconds; the end has its own words.
        if (percent / 10 > spoken_steps_ && percent < 100 && may_speak_progress()) {
            // Taken from the current figure, so tenths held back by the interval are skipped, not
            // caught up. If 10% was spoken and 20% came too soon, then at 37% the next words are
            // "30%".
            spoken_steps_ = percent / 10;
            say(wxString::Format("%d%%", spoken_steps_ * 10));
        }
    } else {
        gauge->Pulse();
        const wxString mb = megabytes(downloaded);
        status_label->SetLabel(prefix + mb + wxString::FromUTF8(" ميجابايت"));
        // Counts full steps of ten megabytes: 26214400 bytes are 25.0 megabytes and give 2. The
        // same spoken_steps_ counts tenths when the total is known.
        const int tens = static_cast<int>(downloaded / (10 * 1048576));
        if (tens > spoken_steps_ && may_speak_progress()) {
            spoken_steps_ = tens;
            say(mb + wxString::FromUTF8(" ميجابايت"));
        }
    }
    status_label->GetParent()->Layout();
}

// A true answer also starts a new interval, so callers ask last, once they have something new to
// say. The first call passes because nothing has been spoken yet. A refusal leaves the time alone,
// so frequent calls do not push the next announcement back.
bool UpdateDownloadDialog::may_speak_progress() {
    const auto now = clock();
    if (last_spoken_ && now - *last_spoken_ < PROGRESS_SPEECH_INTERVAL) return false;
    last_spoken_ = now;
    return true;
}

void UpdateDownloadDialog::on_download_finished(const std::filesystem::path& path) {
    // The user may cancel when the download is already complete but its outcome still waits in the
    // queue. The cancel wins, and the file is not installed.
    if (cancel_event->is_set()) {
        on_download_cancelled();
        return;
    }
    downloading = false;
    download_path = path;
    gauge->SetValue(100);
    status_label->SetLabel(wxString::FromUTF8("اكتمل تنزيل التحديث."));
    say(status_label->GetLabel());
    // With `downloading` now false, pressing this button would end the modal run before the
    // install step.
    cancel_button->Disable();
    // Deferred so that this handler returns before the install step opens its message box.
    CallAfter([this] { install_downloaded_update(); });
}

void UpdateDownloadDialog::install_downloaded_update() {
    // Without a file, or after a failure or cancel, there is nothing to install and the dialog
    // just closes.
    if (!download_path || download_failed) {
        EndModal(wxID_OK);
        return;
    }
    if (!can_install) {
        // A Windows installer cannot run here: say where it is and go on.
        message_box(this,
                    wxString::FromUTF8("تم حفظ التحديث في:\n") +
                        to_wx(paths::shown(*download_path)) +
                        wxString::FromUTF8("\nلا يمكن تثبيت التحديث تلقائيا على هذا النظام."),
                    "اكتمل التنزيل", wxOK | wxICON_INFORMATION);
        EndModal(wxID_OK);
        return;
    }
    message_box(this, wxString::FromUTF8("اكتمل تنزيل التحديث. اضغط موافق لبدء التثبيت الصامت."),
                "اكتمل التنزيل", wxOK | wxICON_INFORMATION);
    // The installer starts only after the box above has been dismissed. If it cannot start, the
    // dialog stays open with installer_started_ still false, so the program is not ended.
    const platform::InstallerStart start = start_installer(*download_path);
    if (start.outcome != platform::InstallerStart::Outcome::started) {
        const wxString text = wxString::FromUTF8("تعذر بدء تثبيت التحديث.\n") + to_wx(start.error);
        say_shown(text);
        presenters.show_error(this, text);
        return;  // open until the user closes it
    }
    // Set before the modal run ends, because ShowModal reads it right afterwards to decide whether
    // to post the install handler.
    installer_started_ = true;
    EndModal(wxID_OK);
}

void UpdateDownloadDialog::on_download_failed(const std::string& message) {
    // A download that breaks off after the user cancelled is reported as cancelled, without an
    // error box.
    if (cancel_event->is_set()) {
        on_download_cancelled();
        return;
    }
    downloading = false;
    download_failed = true;
    status_label->SetLabel(wxString::FromUTF8("تعذر تنزيل التحديث."));
    cancel_button->Disable();
    const wxString text = wxString::FromUTF8("تعذر تنزيل التحديث.\n") + to_wx(message);
    say_shown(text);
    presenters.show_error(this, text);
    EndModal(wxID_CANCEL);
}

// Reached when the thread reports the cancellation, or when another outcome arrives after the user
// has cancelled. It sets download_failed as a failure does, which keeps install_downloaded_update
// from starting anything.
void UpdateDownloadDialog::on_download_cancelled() {
    downloading = false;
    download_failed = true;
    status_label->SetLabel(wxString::FromUTF8("تم إلغاء تنزيل التحديث."));
    say(status_label->GetLabel());
    EndModal(wxID_CANCEL);
}

void UpdateDownloadDialog::onCancel(wxCommandEvent&) {
    if (!downloading) {
        EndModal(wxID_CANCEL);
        return;
    }
    // This only signals the thread. The dialog stays open until the thread's outcome arrives and
    // on_download_cancelled ends the modal run; meanwhile `downloading` is false, so progress is
    // ignored.
    cancel_event->set();
    downloading = false;
    status_label->SetLabel(wxString::FromUTF8("جاري إلغاء تنزيل التحديث..."));
    say(status_label->GetLabel());
    cancel_button->Disable();
}

// Closing during a download is turned into a cancel and vetoed, so the dialog waits for the
// thread's answer. As onCancel clears `downloading`, a second close goes through at once.
void UpdateDownloadDialog::onClose(wxCloseEvent& event) {
    if (!downloading) {
        event.Skip();  // the toolkit's own close: the modal run ends with wxID_CANCEL
        return;
    }
    // onCancel does not look at its event, so an empty one will do.
    wxCommandEvent cancel;
    onCancel(cancel);
    event.Veto();
}

}  // namespace zerbavo::gui
