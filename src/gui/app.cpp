#include "gui/app.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/log.h>

#include "adapters/screen_reader.h"
#include "core/config.h"
#include "core/database/database.h"
#include "core/paths.h"
#include "adapters/startup.h"
#include "core/voice_over.h"
#include "gui/components.h"
#include "gui/main_gui.h"
#include "gui/services.h"
#include "gui/text.h"
#include "platform/gui/toolkit.h"
#include "platform/platform.h"
#include "platform/screen_reader_running.h"

namespace zerbavo::gui {

std::unique_ptr<wxLocale> prepare_toolkit() {
    // A GUI log target turns a warning into a modal box, which a user cannot read and a
    // headless run hangs on.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    platform::set_toolkit_right_to_left();
    auto locale = std::make_unique<wxLocale>();
    {
        wxLogNull quiet;  // no Arabic system locale is normal; the window is right to left anyway
        locale->Init(wxLANGUAGE_ARABIC);
    }
    // Settings, version numbers and figures are written and parsed with the C conventions.
    std::setlocale(LC_NUMERIC, "C");
    return locale;
}

namespace {

// The window a box about the failure belongs to: the active dialog or the main window.
wxWindow* error_parent() {
    if (wxWindow* active = wxGetActiveWindow()) return wxGetTopLevelParent(active);
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

void roll_back_results(Services* services) noexcept {
    // Without services no results file was opened: nothing to keep whole.
    if (services) services->session.rollback();
}

}  // namespace

bool recover_from_escaped_exception(Services& services) {
    roll_back_results(&services);
    // A clip queued by the handler that failed would otherwise follow the error box.
    services.sound->stop_waiting();
    try {
        services.presenters.show_error(error_parent(), to_wx(ESCAPED_EXCEPTION_MESSAGE));
    } catch (...) {
        return false;  // even the box failed: better to end than to run on blind
    }
    return true;
}

std::unique_ptr<platform::AtSpiReaderWatch> follow_screen_reader(voice_over::State& status) {
    auto watch = std::make_unique<platform::AtSpiReaderWatch>(
        [&status](const std::string& reader) { status.set_reader_running(!reader.empty()); });
    status.set_reader_running(platform::screen_reader_running() != platform::ScreenReader::none);
    return watch;
}

App::App(std::unique_ptr<Services> run_services, std::optional<wxString> error,
         bool& toolkit_failure)
    : services(std::move(run_services)),
      startup_error(std::move(error)),
      toolkit_failed(toolkit_failure) {}

bool App::Initialize(int& argc, wxChar** argv) {
    bool started = false;
    {
        wxLogNull quiet;  // its complaint is English; the program says it in Arabic
        started = wxApp::Initialize(argc, argv);
    }
    toolkit_failed = !started;
    return started;
}

bool App::OnInit() {
    locale = prepare_toolkit();
    if (!services) {
        Presenters{}.show_error(nullptr, startup_error.value_or(wxString()));
        return false;
    }
    services->voice_over->set_mode(voice_over::stored_mode());
    reader_watch = follow_screen_reader(*services->voice_over);
    if (!platform::SCREEN_READER_CHANGES_SIGNALLED) {
        reader_poll.Bind(wxEVT_TIMER, [status = services->voice_over](wxTimerEvent&) {
            status->set_reader_running(platform::screen_reader_running() !=
                                       platform::ScreenReader::none);
        });
        reader_poll.Start(READER_POLL_MS);
    }
    new MainWindow(*services);  // the toolkit owns top-level windows
    soundness_poll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        const auto soundness = services->session.soundness();
        if (soundness == database::Session::Soundness::pending) return;
        soundness_poll.Stop();
        if (soundness != database::Session::Soundness::damaged) return;
        try {
            services->session.wait_for_soundness();
        } catch (const database::StoreError& failure) {
            refuse_damaged_file(to_wx(failure.what()));
        }
    });
    soundness_poll.Start(SOUNDNESS_POLL_MS);
    return true;
}

void App::refuse_damaged_file(const wxString& message) {
    // Nothing reached the file: every write waited for this verdict and fails after it.
    services->session.rollback();
    services->sound->stop_waiting();
    services->presenters.show_error(error_parent(), message);
    refused = true;
    const std::vector<wxWindow*> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    // A modal dialog belongs to the code that shows it, which goes on once it ends.
    for (wxWindow* window : windows) {
        if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        else
            window->Destroy();
    }
    ExitMainLoop();
}

int App::OnRun() {
    const int status = wxApp::OnRun();
    return refused ? 1 : status;
}

int App::OnExit() {
    // On GTK the clipboard is emptied when its owner ends: hand a copied summary to the
    // desktop's clipboard keeper first.
    if (wxTheClipboard) wxTheClipboard->Flush();
    return wxApp::OnExit();
}

bool App::OnExceptionInMainLoop() {
    if (!services) return false;
    return recover_from_escaped_exception(*services);
}

void App::OnUnhandledException() {
    roll_back_results(services.get());
    try {
        (services ? services->presenters : Presenters{})
            .show_error(nullptr, to_wx(FATAL_EXCEPTION_MESSAGE));
    } catch (...) {
    }
}

int run(int argc, char** argv) { return run(argc, argv, startup::begin()); }

int run(int argc, char** argv, startup::Begun begun) {
    std::optional<wxString> error;
    std::unique_ptr<Services> services;
    try {
        if (begun.failure) std::rethrow_exception(begun.failure);
        // Fontconfig reads the font list meanwhile: the first text the window measures waited
        // for it otherwise.
        platform::start_font_setup();
        config::initialize();
        Services::Options options;
        options.voice_over = begun.voice_over;
        options.sound = begun.sound;
        options.speech = screen_reader::open;
        services = std::make_unique<Services>(paths::locations(), std::move(options));
    } catch (const config::ConfigError& failure) {
        error = to_wx(failure.what());
    } catch (const database::StoreError& failure) {
        error = to_wx(failure.what());
    } catch (const std::exception&) {
        error = to_wx(START_FAILED_MESSAGE);
    }
    const bool failed = error.has_value();
    if (failed) services.reset();
    const wxString told = error.value_or(to_wx(START_FAILED_MESSAGE));
    // Before the application object exists: the toolkit's own target would be message boxes,
    // and the complaint of a start without a display would be flushed into one, which traps.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    bool toolkit_failed = false;
    wxApp::SetInstance(new App(std::move(services), std::move(error), toolkit_failed));
    const int status = wxEntry(argc, argv);
    if (toolkit_failed) {
        // No window can be shown: the words its box would have shown.
        std::fprintf(stderr, "%s\n", told.utf8_str().data());
        return 1;
    }
    return failed ? 1 : status;
}

}  // namespace zerbavo::gui
