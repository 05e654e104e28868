// The update check and download flow in a real window, against a local HTTPS server.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "adapters/screen_reader.h"
#include "core/app_update.h"
#include "core/paths.h"
#include "gui/main_gui.h"
#include "gui/text.h"
#include "gui_world.h"
#include "support/https_server.h"
#include "support/speech_recorder.h"
#include "update_script.h"

namespace zerbavo::gui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const INFO = "/media/versions/zerbavo_version_info.json";

// The bytes repeat every 251 positions, and 251 does not divide the 65536-byte pieces of
// serve_installer(): the second piece starts with 65536 % 251 = 25, not 0. A piece lost, repeated
// or out of order therefore shows when the saved file is compared.
std::string installer_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Runs the flow from a served document to the closed download dialog. A test that opens a window
// registers its routes before starting the server and calls open() after that, because a new
// window begins a silent check by itself. It then pumps events until the check or the dialog is
// over and reads what `script` and `spoken` collected.
class UpdateFlowTest : public testing::Test {
protected:
    UpdateFlowTest() = default;
    ~UpdateFlowTest() override {
        // The gate opens first, since a handler may still be blocked in gate.wait() and would hold
        // a server thread while stop() runs. The pump carries out the queued window deletion
        // before the members the window refers to go.
        gate.open();
        if (window) window->Destroy();
        test::pump(50);
        server.stop();
    }

    fs::path updates() const { return paths::data_path() / "updates"; }
    // The files a download left in the updates folder.
    std::vector<fs::path> files_left() const {
        std::vector<fs::path> found;
        // With an error code the iterator for a missing folder equals the end iterator instead of
        // throwing, so a run that never downloaded gives an empty list.
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(updates(), ignored);
             it != fs::recursive_directory_iterator(); ++it)
            if (!it->is_directory()) found.push_back(it->path());
        return found;
    }

    // The document names a newer version whose installer is served at /files/zerbavo-1.8.exe.
    void publish(const std::string& version = "1.8") {
        // The handler outlives this call, so it copies `version`, while `stall_info` is read
        // through `this` when a request arrives and can change until then.
        server.routes().Get(INFO, [this, version](const httplib::Request&, httplib::Response& r) {
            if (stall_info) gate.wait();
            r.set_content(R"({"version":")" + version + R"(","url":")" +
                              server.url("/files/zerbavo-1.8.exe") + "\"}",
                          "application/json");
        });
    }
    // The installer in pieces with a pause between them, so the progress shows.
    void serve_installer(std::size_t size, bool announce_size = true) {
        installer = installer_bytes(size);
        server.routes().Get("/files/zerbavo-1.8.exe", [this, announce_size](const httplib::Request&,
                                                                            httplib::Response& r) {
            auto provide = [this](std::size_t offset, httplib::DataSink& sink) {
                // With stop_at = 5 * 65536 five pieces are served, and the sixth call blocks here
                // until the gate opens. Returning false then breaks the connection before the full
                // size was sent.
                if (offset >= stop_at) {
                    gate.wait();
                    return false;  // hangs up
                }
                if (offset >= installer.size()) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(2ms);
                const std::size_t n = std::min<std::size_t>(65536, installer.size() - offset);
                return sink.write(installer.data() + offset, n);
            };
            if (announce_size)
                r.set_content_provider(
                    installer.size(), "application/octet-stream",
                    [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        return provide(offset, sink);
                    });
            else
                r.set_chunked_content_provider("application/octet-stream", provide);
        });
    }

    // Replaces `services`, which a window gets by reference, so it must not be called again while
    // one is open.
    void open() {
        services = test::make_services(source, {}, test::recording(&spoken));
        window = new MainWindow(*services);
        window->Raise();
    }
    void check_manually() {
        wxCommandEvent event;
        window->onCheckForUpdate(event);
    }
    // Lets the toolkit run until `done` holds or `ms` have passed.
    bool pump_until(const std::function<bool()>& done, int ms = 10000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The condition is tested before the time, so one that already holds needs no pump. The
        // time is looked at only between pumps, and a long pump can run past `ms`.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            test::pump(10);
        }
        return true;
    }
    // A window that has gone counts as not over, so its loss shows as a timeout instead of a null
    // access.
    bool check_over() {
        return pump_until([this] { return window && !window->update_check_running; });
    }

    test::World world;
    // Must stay above `source`: members are initialized in the order they are declared, and
    // `source` asks the server for its address and certificate file.
    test::HttpsServer server;
    test::Gate gate;
    bool stall_info = false;
    std::string installer;
    std::size_t stop_at = SIZE_MAX;
    // Stands in for the user at modal windows and keeps what they showed. The tests that download
    // leave `answer` alone and get the prompt accepted; `results` holds how each download dialog
    // ended.
    ModalScript script;
    std::vector<std::string> spoken;
    // Where the window opened next looks.
    UpdateSource source{server.url(INFO), server.ca_file()};
    std::unique_ptr<Services> services;
    wxWeakRef<MainWindow> window;
};

const std::string PROMPT =
    "يتوفر تحديث جديد.\nالإصدار الحالي: 1.7.\nالإصدار الجديد: 1.8.\n\nهل تريد تنزيل التحديث الآن؟";

TEST_F(UpdateFlowTest, SilentCheckWithoutNetworkShowsNothingAndStartUpDoesNotWait) {
    publish("1.7");
    stall_info = true;
    server.start();
    source = UpdateSource{"https://127.0.0.1:1/", server.ca_file()};
    open();
    ASSERT_TRUE(check_over());
    EXPECT_TRUE(script.boxes.empty());
    EXPECT_TRUE(spoken.empty());

    // A check that hangs keeps nothing waiting: the window runs and answers meanwhile.
    window->services().update_source = UpdateSource{server.url(INFO), server.ca_file()};
    check_manually();
    test::pump(200);
    EXPECT_TRUE(window->update_check_running);
    EXPECT_NE(window->update_busy, nullptr);
    check_manually();  // a second one while the first runs waits for it: no box over the busy one
    EXPECT_TRUE(script.boxes.empty());
    EXPECT_TRUE(contains(spoken, "يجري البحث عن تحديث الآن."));
    gate.open();
    ASSERT_TRUE(check_over());
    EXPECT_EQ(window->update_busy, nullptr);
    // Two manual requests give one box: the second joined the running check rather than starting
    // its own.
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].text, "أنت تستخدم أحدث إصدار: 1.7.");
    EXPECT_EQ(script.boxes[0].title, "البحث عن تحديث");
    EXPECT_EQ(script.boxes[0].style, wxOK | wxICON_INFORMATION);
    EXPECT_EQ(script.boxes[0].parent, window.get());
    EXPECT_TRUE(contains(spoken, "أنت تستخدم أحدث إصدار: 1.7."));
}

TEST_F(UpdateFlowTest, ManualCheckDuringTheSilentOneWaitsForItsAnswer) {
    publish("1.7");
    stall_info = true;
    server.start();
    open();
    test::pump(100);
    EXPECT_EQ(window->update_busy, nullptr);  // silent
    // The silent check already under way takes on the manual request, which is why a box appears
    // after the gate opens although that check began silently.
    check_manually();
    EXPECT_TRUE(script.boxes.empty());
    EXPECT_NE(window->update_busy, nullptr);  // now the user waits for it
    gate.open();
    ASSERT_TRUE(check_over());
    EXPECT_EQ(window->update_busy, nullptr);
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].text, "أنت تستخدم أحدث إصدار: 1.7.");

    // The next silent check is silent again.
    window->check_for_updates(false);
    ASSERT_TRUE(check_over());
    EXPECT_EQ(script.boxes.size(), 1u);
}

TEST_F(UpdateFlowTest, ManualCheckFailureIsShownUnderAnArabicLine) {
    server.routes().Get(INFO, [](const httplib::Request&, httplib::Response& r) {
        // Well-formed JSON but an array, so the check fails on the content and not on the
        // connection. The start-up check meets the same failure and stays quiet.
        r.set_content("[1, 8]", "application/json");
    });
    server.start();
    open();
    ASSERT_TRUE(check_over());
    EXPECT_TRUE(script.boxes.empty());
    check_manually();
    ASSERT_TRUE(check_over());
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].text, "تعذر البحث عن تحديث.\nInvalid update information.");
    EXPECT_EQ(script.boxes[0].title, "البحث عن تحديث");
    EXPECT_EQ(script.boxes[0].style, wxOK | wxICON_ERROR);
}

TEST_F(UpdateFlowTest, ADocumentNotOfOursNeverReachesThePrompt) {
    std::string body;
    server.routes().Get(INFO, [&body](const httplib::Request&, httplib::Response& r) {
        r.set_content(body, "application/json");
    });
    server.start();
    // An address, hiding the fixture's member of the same name, which holds bytes.
    const std::string installer = server.url("/files/zerbavo-1.8.exe");
    struct Case {
        const char* name;
        std::string body;
        const char* message;
    };
    // Each document has a single fault. 400 digits are far beyond the 20 of the largest 64-bit
    // number, so the check must report them instead of overflowing. The last document offers a
    // newer version, so only its plain HTTP address can stop it.
    const Case cases[] = {
        {"null version", R"({"version":null,"url":")" + installer + "\"}",
         "Invalid update information."},
        {"400 digits",
         R"({"version":")" + std::string(400, '9') + R"(","url":")" + installer + "\"}",
         "Invalid update information."},
        {"http address", R"({"version":"1.8","url":"http://127.0.0.1/zerbavo-1.8.exe"})",
         "The update address is not an HTTPS address."},
    };
    body = cases[0].body;
    open();
    ASSERT_TRUE(check_over());
    EXPECT_TRUE(script.boxes.empty());  // the silent check says nothing
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler refers to `body`, so this changes the next answer. check_over() came back
        // before each change, so no request is still reading the old text.
        body = c.body;
        script.boxes.clear();
        check_manually();
        ASSERT_TRUE(check_over());
        ASSERT_EQ(script.boxes.size(), 1u);
        EXPECT_EQ(script.boxes[0].text, std::string("تعذر البحث عن تحديث.\n") + c.message);
    }
    EXPECT_TRUE(script.dialogs.empty());
}

TEST_F(UpdateFlowTest, NewerVersionIsOfferedOverTheOpenPageAndNoLeavesEverything) {
    publish();
    serve_installer(100000);
    stall_info = true;  // the answer comes once the challenges menu is open
    script.answer = wxID_NO;
    server.start();
    open();
    test::pump(50);
    auto* menu = dynamic_cast<MainPanel*>(window->main_menu());
    menu->optionsList->SetSelection(1);
    menu->selected();
    gate.open();
    ASSERT_TRUE(check_over());
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].text, PROMPT);
    EXPECT_EQ(script.boxes[0].title, "تحديث جديد");
    EXPECT_EQ(script.boxes[0].style, wxYES_NO | wxYES_DEFAULT | wxICON_INFORMATION);
    EXPECT_EQ(script.boxes[0].parent, window.get());
    EXPECT_TRUE(contains(spoken, PROMPT));
    EXPECT_TRUE(script.dialogs.empty());
    ASSERT_NE(window->submenu(), nullptr);
    EXPECT_TRUE(window->submenu()->IsShown());
    EXPECT_FALSE(fs::exists(updates()));
}

// A copy installed by the Linux package only says where the new version is: the package
// manager installs it, not the program.
TEST_F(UpdateFlowTest, PackagedCopySaysWhereTheNewVersionIsAndDownloadsNothing) {
    publish();
    serve_installer(100000);
    server.start();
    test::TempDir data_home;
    // Whatever goes by this variable now lands in a temporary folder and not in the real data
    // folder of the account running the test.
    test::ScopedEnvironment env("XDG_DATA_HOME", paths::to_utf8(data_home.path()));
    world.root.touch(paths::PACKAGE_MARK);
    paths::fix(world.root.path());
    open();
    ASSERT_TRUE(pump_until([&] { return !script.boxes.empty(); }));
    test::pump(200);  // no download dialog follows
    // U+2066 and U+2069 isolate the address as left-to-right text, so its punctuation keeps its
    // place inside the right-to-left sentence.
    const std::string text =
        "يتوفر إصدار جديد: 1.8.\nالإصدار المثبت: 1.7.\nنزّل حزمته من "
        "\u2066https://zerbavo.example.org/\u2069 وثبّتها.";
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].text, text);
    EXPECT_EQ(script.boxes[0].title, "تحديث جديد");
    EXPECT_EQ(script.boxes[0].style, wxOK | wxICON_INFORMATION);
    EXPECT_TRUE(contains(spoken, text));
    EXPECT_TRUE(script.dialogs.empty());
    EXPECT_FALSE(fs::exists(updates()));
    EXPECT_TRUE(window && window->IsShown());
}

TEST_F(UpdateFlowTest, YesDownloadsWithShownAndSpokenProgressToCompletion) {
    publish();
    // Each piece is 2.5 percent of the file, so the progress grows in steps small enough to meet
    // every tenth: four pieces make 10 percent.
    serve_installer(40 * 65536);
    server.start();
    wxWindow* focus_during = nullptr;
    std::vector<int> gauge_values;
    script.during_download = [&](UpdateDownloadDialog& d) {
        if (!focus_during && d.gauge->GetValue() > 0) focus_during = wxWindow::FindFocus();
        gauge_values.push_back(d.gauge->GetValue());
    };
    wxString title;
    wxSize size;
    wxString button;
    wxWindow* cancel_button = nullptr;
    auto now = std::chrono::steady_clock::time_point();
    // The dialog is gone when the assertions run, so its texts and size are copied now.
    // `cancel_button` is kept only to compare its address and must not be dereferenced later.
    script.on_dialog = [&](UpdateDownloadDialog& d) {
        // Slow enough for every tenth to be heard.
        d.clock = [&now] { return now += 3s; };
        cancel_button = d.cancel_button;
        title = d.GetTitle();
        size = d.GetSize();
        button = d.cancel_button->GetLabel();
    };
    open();
    ASSERT_TRUE(pump_until([&] { return script.results.size() == 1; }));

    EXPECT_EQ(to_utf8(title), "تنزيل التحديث");
    EXPECT_EQ(size, wxSize(620, 260));
    EXPECT_EQ(to_utf8(button), "إلغاء التنزيل");
    ASSERT_FALSE(script.dialogs.empty());
    EXPECT_EQ(script.results[0], wxID_OK);
    EXPECT_TRUE(std::is_sorted(gauge_values.begin(), gauge_values.end()));
    EXPECT_EQ(focus_during, cancel_button);
    ASSERT_EQ(files_left().size(), 1u);
    const fs::path file = files_left()[0];
    EXPECT_EQ(file.filename(), "zerbavo-1.8.exe");
    // EXPECT_TRUE around == keeps a mismatch from printing both files, 2.5 MiB each.
    EXPECT_TRUE(test::read_file(file) == installer);

    // Here the installer cannot run: the user hears and reads where it was saved.
    ASSERT_EQ(script.boxes.size(), 2u);
    EXPECT_EQ(script.boxes[1].title, "اكتمل التنزيل");
    EXPECT_EQ(script.boxes[1].style, wxOK | wxICON_INFORMATION);
    EXPECT_NE(script.boxes[1].text.find(paths::to_utf8(file)), std::string::npos);
    EXPECT_TRUE(window && window->IsShown());  // the program goes on

    // The whole speech in order: prompt, start, the nine tenths from 10% to 90%, the end and the
    // closing box, 13 entries. There is no 100%, because the end is announced in words.
    std::vector<std::string> expected = {PROMPT, "جاري تنزيل التحديث..."};
    for (int p = 10; p < 100; p += 10) expected.push_back(std::to_string(p) + "%");
    expected.push_back("اكتمل تنزيل التحديث.");
    expected.push_back(script.boxes[1].text);
    EXPECT_EQ(spoken, expected);
}

TEST_F(UpdateFlowTest, UnknownSizeCountsMegabytesAndTheGaugeNeverPassesAHundred) {
    // The run's voice, which the dialog speaks through.
    services = test::make_services(source, {}, test::recording(&spoken));
    // Never shown, so the download it would start never begins.
    UpdateDownloadDialog dialog(nullptr, {"1.8", server.url("/files/zerbavo-1.8.exe"), true, {}},
                                {}, server.ca_file());
    // A total of 0 means the size is unknown, so megabytes of 1048576 bytes are shown to one
    // decimal: 65536 / 1048576 = 0.0625, which rounds to 0.1.
    dialog.update_progress(65536, 0);
    EXPECT_EQ(to_utf8(dialog.status_label->GetLabel()), "جاري تنزيل التحديث... 0.1 ميجابايت");
    dialog.update_progress(12 * 1048576 + 524288, 0);
    EXPECT_EQ(to_utf8(dialog.status_label->GetLabel()), "جاري تنزيل التحديث... 12.5 ميجابايت");
    EXPECT_TRUE(contains(spoken, "12.5 ميجابايت"));
    dialog.update_progress(130 * 1048576, 0);
    EXPECT_EQ(to_utf8(dialog.status_label->GetLabel()), "جاري تنزيل التحديث... 130.0 ميجابايت");
    dialog.update_progress(150, 100);  // more than announced
    EXPECT_EQ(dialog.gauge->GetValue(), 100);
    EXPECT_EQ(to_utf8(dialog.status_label->GetLabel()), "جاري تنزيل التحديث... 100%");
    // 200 / 3 is 66.67; the percentage is cut off, not rounded to 67.
    dialog.update_progress(2, 3);
    EXPECT_EQ(to_utf8(dialog.status_label->GetLabel()), "جاري تنزيل التحديث... 66%");
}

TEST_F(UpdateFlowTest, ProgressIsSpokenAtMostOnceEveryTwoSeconds) {
    // The run's voice, which the dialog speaks through.
    services = test::make_services(source, {}, test::recording(&spoken));
    // Never shown, so the download it would start never begins.
    UpdateDownloadDialog dialog(nullptr, {"1.8", server.url("/files/zerbavo-1.8.exe"), true, {}});
    auto now = std::chrono::steady_clock::time_point();
    dialog.clock = [&now] { return now; };
    struct Step {
        std::chrono::milliseconds at;
        std::uint64_t downloaded;
        std::uint64_t total;
        const char* heard;  // null: nothing
    };
    const std::uint64_t mb = 1048576;
    // A figure is spoken when a new tenth has been reached and at least two seconds have passed
    // since the last one spoken. After 10% at 0 ms, the 20, 90 and 91 percent come too early, the
    // last by 1 ms. At 2000 ms the time is up, and 95 percent is spoken as the tenth it has
    // passed, 90%; the tenths between are not made up for. At 4500 ms there is time enough, but 96
    // percent reaches no new tenth.
    const Step steps[] = {
        {0ms, 10, 100, "10%"},       {5ms, 20, 100, nullptr},  {9ms, 90, 100, nullptr},
        {1999ms, 91, 100, nullptr},  {2000ms, 95, 100, "90%"}, {4500ms, 96, 100, nullptr},
        {9000ms, 100, 100, nullptr},  // the end has its own words
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.downloaded);
        spoken.clear();
        now = std::chrono::steady_clock::time_point(step.at);
        dialog.update_progress(step.downloaded, step.total);
        EXPECT_EQ(spoken,
                  step.heard ? std::vector<std::string>{step.heard} : std::vector<std::string>{});
    }

    // Without a size: every ten megabytes, as seldom.
    UpdateDownloadDialog unsized(nullptr, {"1.8", server.url("/files/zerbavo-1.8.exe"), true, {}});
    unsized.clock = [&now] { return now; };
    // Here the trigger is a new ten megabytes, and the real figure is spoken instead of the round
    // one. 25 passes twenty after only 1000 ms and is held; at 2100 ms 26 is due and is heard as
    // 26.0. 39 passes thirty, but just 100 ms later, so it is silent too.
    const Step counted[] = {
        {0ms, 10 * mb + mb / 2, 0, "10.5 ميجابايت"},
        {1000ms, 25 * mb, 0, nullptr},
        {2100ms, 26 * mb, 0, "26.0 ميجابايت"},
        {2200ms, 39 * mb, 0, nullptr},
    };
    for (const Step& step : counted) {
        SCOPED_TRACE(step.downloaded);
        spoken.clear();
        now = std::chrono::steady_clock::time_point(step.at);
        unsized.update_progress(step.downloaded, step.total);
        EXPECT_EQ(spoken,
                  step.heard ? std::vector<std::string>{step.heard} : std::vector<std::string>{});
    }
}

TEST_F(UpdateFlowTest, StartedInstallerEndsTheProgramWithoutTheExitClip) {
    publish();
    serve_installer(3 * 65536);
    server.start();
    std::vector<fs::path> started;
    script.on_dialog = [&](UpdateDownloadDialog& d) {
        // Makes the dialog take the path of a system that can run the installer, while the
        // replaced start_installer only notes the file, so nothing is executed.
        d.can_install = true;
        d.start_installer = [&](const fs::path& file) {
            started.push_back(file);
            return platform::InstallerStart{platform::InstallerStart::Outcome::started, {}};
        };
    };
    world.listen();
    open();
    ASSERT_TRUE(pump_until([&] { return !window; }));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(files_left(), started);
    EXPECT_EQ(started[0].filename(), "zerbavo-1.8.exe");
    ASSERT_EQ(script.boxes.size(), 2u);
    EXPECT_EQ(script.boxes[1].text, "اكتمل تنزيل التحديث. اضغط موافق لبدء التثبيت الصامت.");
    EXPECT_EQ(script.boxes[1].title, "اكتمل التنزيل");
    EXPECT_EQ(script.results, std::vector<int>{wxID_OK});
    EXPECT_FALSE(contains(world.heard(400), "sounds/exit.wav"));
}

TEST_F(UpdateFlowTest, InstallerThatCannotStartLeavesTheDialogOpenUntilClosed) {
    publish();
    serve_installer(3 * 65536);
    server.start();
    script.on_dialog = [&](UpdateDownloadDialog& d) {
        d.can_install = true;
        d.start_installer = [](const fs::path&) {
            return platform::InstallerStart{platform::InstallerStart::Outcome::failed,
                                            "This app can't run on your PC."};
        };
    };
    // Counts calls after the third box, the one for the failed start, which follows the offer and
    // the completed download. The dialog must last 20 of them by itself, and the equality makes
    // Close() run just once.
    int waited = 0;
    script.during_download = [&](UpdateDownloadDialog& d) {
        if (script.boxes.size() < 3) return;
        // Still open, still showing the end of the download.
        if (++waited == 20) {
            EXPECT_EQ(to_utf8(d.status_label->GetLabel()), "اكتمل تنزيل التحديث.");
            EXPECT_FALSE(d.cancel_button->IsEnabled());
            d.Close();
        }
    };
    open();
    ASSERT_TRUE(pump_until([&] { return script.results.size() == 1; }));
    ASSERT_EQ(script.boxes.size(), 3u);
    EXPECT_EQ(script.boxes[2].text, "تعذر بدء تثبيت التحديث.\nThis app can't run on your PC.");
    EXPECT_EQ(script.boxes[2].title, "خطأ");
    EXPECT_EQ(script.boxes[2].style, wxOK | wxICON_ERROR);
    EXPECT_EQ(script.results[0], wxID_CANCEL);
    EXPECT_TRUE(window);
}

TEST_F(UpdateFlowTest, CancelMidwayByButtonEscapeOrCloseBoxDeletesTheFile) {
    publish();
    serve_installer(40 * 65536);
    // 5 of 40 pieces are 12.5 percent: enough for the gauge to pass the 10 at which the test
    // cancels, and never enough to finish. The gate stays shut until the fixture is destroyed, so
    // a cancel has to work while the server sends nothing.
    stop_at = 5 * 65536;  // then the server stalls
    server.start();
    struct Way {
        const char* name;
        std::function<void(UpdateDownloadDialog&)> cancel;
    };
    const Way ways[] = {
        {"button",
         [](UpdateDownloadDialog& d) {
             wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
             click.SetEventObject(d.cancel_button);
             d.cancel_button->GetEventHandler()->ProcessEvent(click);
         }},
        {"Escape",
         [](UpdateDownloadDialog& d) {
             // As the focused button would pass it on.
             wxKeyEvent escape(wxEVT_CHAR_HOOK);
             escape.m_keyCode = WXK_ESCAPE;
             escape.SetEventObject(d.cancel_button);
             // A char hook event travels from the focused control up to its parents, so sending it
             // to the button also covers the way to the dialog.
             d.cancel_button->GetEventHandler()->ProcessEvent(escape);
         }},
        {"close box", [](UpdateDownloadDialog& d) { d.Close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        script.boxes.clear();
        script.results.clear();
        spoken.clear();
        bool cancelled = false;
        std::string status_after;
        bool enabled_after = true;
        script.during_download = [&](UpdateDownloadDialog& d) {
            // Called again and again while the dialog is open; the flag lets the cancel happen
            // once, and not before the gauge reads 10, when part of the file has arrived.
            if (cancelled || d.gauge->GetValue() < 10) return;
            cancelled = true;
            way.cancel(d);
            status_after = to_utf8(d.status_label->GetLabel());
            enabled_after = d.cancel_button->IsEnabled();
        };
        if (!window)
            open();
        else
            check_manually();
        ASSERT_TRUE(pump_until([&] { return script.results.size() == 1; }));
        EXPECT_EQ(status_after, "جاري إلغاء تنزيل التحديث...");
        EXPECT_FALSE(enabled_after);
        EXPECT_EQ(script.results[0], wxID_CANCEL);
        EXPECT_EQ(script.boxes.size(), 1u);  // the prompt; a cancel shows no box
        EXPECT_TRUE(contains(spoken, "تم إلغاء تنزيل التحديث."));
        EXPECT_EQ(files_left(), std::vector<fs::path>{});
    }
}

TEST_F(UpdateFlowTest, FailureMidwayLeavesNoFileAndShowsTheError) {
    publish();
    serve_installer(40 * 65536);
    // 8 of 40 pieces are exactly 20 percent, the value at which the hook opens the gate. The
    // hang-up thus comes after the data sent so far was counted, with 80 percent still missing.
    stop_at = 8 * 65536;
    server.start();
    script.during_download = [&](UpdateDownloadDialog& d) {
        if (d.gauge->GetValue() >= 20) gate.open();  // the server hangs up
    };
    open();
    ASSERT_TRUE(pump_until([&] { return script.results.size() == 1; }));
    EXPECT_EQ(script.results[0], wxID_CANCEL);
    ASSERT_EQ(script.boxes.size(), 2u);
    // rfind() with position 0 is a test for the beginning. The text after the Arabic line depends
    // on the failure, so only its presence is checked.
    EXPECT_EQ(script.boxes[1].text.rfind("تعذر تنزيل التحديث.\n", 0), 0u) << script.boxes[1].text;
    EXPECT_GT(script.boxes[1].text.size(), std::string("تعذر تنزيل التحديث.\n").size());
    EXPECT_EQ(script.boxes[1].title, "خطأ");
    EXPECT_EQ(script.boxes[1].style, wxOK | wxICON_ERROR);
    EXPECT_EQ(files_left(), std::vector<fs::path>{});
    EXPECT_TRUE(contains(spoken, script.boxes[1].text));
}

}  // namespace
}  // namespace zerbavo::gui
