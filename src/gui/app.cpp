#include "gui/app.h"

#include <clocale>
#include <exception>
#include <filesystem>

#include <wx/log.h>

#include "core/config.h"
#include "core/database/database.h"
#include "core/paths.h"
#include "core/screen_reader.h"
#include "core/sound.h"
#include "gui/components.h"
#include "gui/main_gui.h"
#include "gui/text.h"
#include "platform/gui/toolkit.h"
#include "platform/platform.h"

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

App::App(std::optional<wxString> error) : startup_error(std::move(error)) {}

bool App::OnInit() {
    locale = prepare_toolkit();
    if (startup_error) {
        show_error(nullptr, *startup_error);
        return false;
    }
    new MainWindow;  // the toolkit owns top-level windows
    return true;
}

int run(int argc, char** argv) {
    std::optional<wxString> error;
    try {
        const std::filesystem::path root = platform::executable_dir();
        std::filesystem::current_path(root);
        paths::fix(root);
        config::initialize();
        database::setup(paths::data_path() / "zerbavo.db");
        sound::setup();
        screen_reader::setup();
    } catch (const config::ConfigError& failure) {
        error = to_wx(failure.what());
    } catch (const database::StoreError& failure) {
        error = to_wx(failure.what());
    } catch (const std::exception&) {
        error = wxString::FromUTF8("تعذر بدء البرنامج.");
    }
    const bool failed = error.has_value();
    wxApp::SetInstance(new App(std::move(error)));
    const int status = wxEntry(argc, argv);
    return failed ? 1 : status;
}

}  // namespace zerbavo::gui
