#pragma once
// The program: start-up in its fixed order, then the window and the toolkit's main loop.

#include <memory>
#include <optional>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/timer.h>
#include <wx/string.h>

#include "adapters/startup.h"
#include "core/voice_over.h"
#include "platform/at_spi.h"

namespace zerbavo::gui {

class Services;

// Toolkit messages to stderr instead of message boxes, native widgets right to left, and the
// Arabic locale when the system has one. The returned locale must outlive every window.
std::unique_ptr<wxLocale> prepare_toolkit();

// The last resort for an exception that escaped an event handler, called where it was caught:
// whatever the results session had not committed is rolled back, so the file never keeps half
// a change, and the error box tells the user. True: the program can go on.
bool recover_from_escaped_exception(Services& services);
inline const char* const ESCAPED_EXCEPTION_MESSAGE =
    "حدث خطأ غير متوقع، ولم تكتمل العملية الأخيرة. يمكنك متابعة العمل.";
inline const char* const FATAL_EXCEPTION_MESSAGE = "حدث خطأ غير متوقع، وسيُغلق البرنامج.";

// Follows the user's screen reader for the voice-over mode: whether one runs now, and from
// then on as it starts or stops, for as long as the returned watch lives.
std::unique_ptr<platform::AtSpiReaderWatch> follow_screen_reader(voice_over::State& status);

class App : public wxApp {
public:
    // Without services the application only shows the error and ends. `toolkit_failed` is set
    // when the toolkit cannot start (no display): then no window or box can be shown.
    App(std::unique_ptr<Services> services, std::optional<wxString> startup_error,
        bool& toolkit_failed);
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;

private:
    std::unique_ptr<Services> services;
    std::optional<wxString> startup_error;
    bool& toolkit_failed;
    std::unique_ptr<wxLocale> locale;
    std::unique_ptr<platform::AtSpiReaderWatch> reader_watch;
    // Where the system does not tell, a reader started or stopped is seen within this.
    static constexpr int READER_POLL_MS = 3000;
    wxTimer reader_poll;
    // The results file's damage check runs on after the window shows; a damaged file ends the
    // program as it would have at start-up.
    static constexpr int SOUNDNESS_POLL_MS = 50;
    wxTimer soundness_poll;
    void refuse_damaged_file(const wxString& message);
    bool refused = false;
};

// A start-up failure without words of its own, among them a toolkit that cannot start.
inline const char* const START_FAILED_MESSAGE = "تعذر بدء البرنامج.";

// The whole program; the arguments only reach the toolkit. A start-up failure is shown in a
// box, or said on the standard error when no window can be shown, and the status is then 1.
int run(int argc, char** argv);
// The same once startup::begin() has run.
int run(int argc, char** argv, startup::Begun begun);

}  // namespace zerbavo::gui
