/*
 * Checks that text given to screen_reader::Speech reaches the right speaker and that speak()
 * reports it. The first tests put a fake backend behind Speech to pin down which statuses let text
 * through. The others go through screen_reader::open() and the platform's own client, with
 * recording libraries, a COM server or a private Speech Dispatcher at the far end. Resource root,
 * environment and registrations are process-wide or wider, so each test sets them before it opens
 * a client, and the tests that lean on scoped objects or closing calls undo them in a fixed order.
 */
#include "adapters/screen_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>
#include <vector>

#include "core/paths.h"
#include "platform/platform.h"
#include "platform/screen_reader_running.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace zerbavo {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Stands in for the screen reader library, which cannot run here.
class FakeReader : public screen_reader::Backend {
public:
    // The vector is borrowed: it has to outlive the Speech that owns this backend, so the tests
    // declare it first.
    FakeReader(std::optional<int> status, bool speak_ok, std::vector<std::string>* spoken)
        : status_(status), speak_ok_(speak_ok), spoken_(spoken) {}
    std::optional<int> test_if_running() override { return status_; }
    bool speak_text(const std::string& text) override {
        // Recorded before the result is returned, so a call that fails still shows that the text
        // was handed over.
        spoken_->push_back(text);
        return speak_ok_;
    }

private:
    std::optional<int> status_;
    bool speak_ok_;
    std::vector<std::string>* spoken_;
};

// Only status 1 and a missing status hold the text back. An error such as 1717 still passes it on,
// and the result is then whatever the speak call returns.
TEST(ScreenReader, EveryStatusButOneHandsTheTextOn) {
    struct Case {
        const char* name;
        std::optional<int> status;
        bool speak_ok;
        // Kept apart from the result because the two can differ: when the speak call fails, the
        // text was handed on and speak() is still false.
        bool handed_on;
        bool result;
    };
    const Case cases[] = {
        {"running", 0, true, true, true},
        {"status 1", 1, true, false, false},
        {"not running (RPC error)", 1717, true, true, true},
        {"negative status", -1, true, true, true},
        {"test call failed", std::nullopt, true, false, false},
        {"speak call failed", 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> spoken;
        screen_reader::Speech speech(std::make_unique<FakeReader>(c.status, c.speak_ok, &spoken));
        EXPECT_EQ(speech.speak("كتاب"), c.result);
        EXPECT_EQ(spoken,
                  c.handed_on ? std::vector<std::string>{"كتاب"} : std::vector<std::string>{});
    }
    // A Speech without a backend must answer false rather than reach through a null pointer.
    EXPECT_FALSE(screen_reader::Speech().speak("كتاب"));
}

TEST(ScreenReader, LettersArriveInOrder) {
    std::vector<std::string> spoken;
    screen_reader::Speech speech(std::make_unique<FakeReader>(0, true, &spoken));
    for (const char* letter : {"ك", "ت", "ا", "ب"}) speech.speak(letter);
    EXPECT_EQ(spoken, (std::vector<std::string>{"ك", "ت", "ا", "ب"}));
}

#ifdef _WIN32

// The loader and the wide-character call, through a library of our own that records the texts.
TEST(ScreenReader, NvdaLibraryFromTheResourceRootReceivesTheText) {
    test::TempDir temp;
    // A name outside ASCII, with a space in it, so the loader has to carry the path through as
    // wide characters.
    const fs::path root = temp / u8"نسخة البرنامج";
    fs::create_directories(root);
    paths::fix(root);
    // No client lies in the root yet. WindowsSpeech then reports 1, which holds the text back,
    // provided that no reader runs and SAPI has no Arabic voice on the machine.
    screen_reader::Speech speech(screen_reader::open());
    EXPECT_FALSE(speech.speak("كتاب")) << "spoke without the library";

    fs::copy_file(platform::executable_dir() / "fake_nvda.dll",
                  root / "nvdaControllerClient64.dll");
    // The client library is looked for only while the speech client is constructed, so the copied
    // DLL needs a newly opened one.
    speech = screen_reader::Speech(screen_reader::open());
    // Opening the same file again reaches the module the client has already loaded, so reset and
    // spoken work on the very state its calls change.
    const auto fake = platform::DynamicLibrary::open(root / "nvdaControllerClient64.dll");
    ASSERT_TRUE(fake);
    const auto reset = reinterpret_cast<void (*)(int)>(fake->symbol("fake_nvda_reset"));
    const auto spoken = reinterpret_cast<const wchar_t* (*)()>(fake->symbol("fake_nvda_spoken"));
    ASSERT_TRUE(reset && spoken);
    struct Case {
        int status;
        bool result;
        const wchar_t* heard;
    };
    // Status 0 makes NVDA the running reader. With 1717 no reader is found and no voice serves, so
    // speak_text falls through to its last route, which is NVDA's client again. Status 1 stops
    // both texts before any route is tried.
    for (const Case& c : {Case{0, true, L"\u0643\u062A\u0627\u0628\n\u0628\n"}, Case{1, false, L""},
                          Case{1717, true, L"\u0643\u062A\u0627\u0628\n\u0628\n"}}) {
        SCOPED_TRACE(c.status);
        reset(c.status);
        EXPECT_EQ(speech.speak("كتاب"), c.result);
        EXPECT_EQ(speech.speak("ب"), c.result);
        EXPECT_EQ(std::wstring(spoken()), c.heard);
    }
    // Dropping the client also clears the NVDA test that screen_reader_running() asks. The
    // directory was declared first and so is removed last, after the library handles are closed;
    // Windows does not delete the file of a loaded DLL.
    speech = screen_reader::Speech();
}

// The other routes, each through a stand-in of ours: JAWS's and SAPI's objects from a COM server
// registered for this user, UI Automation's notification through the platform's table of calls
// (Wine has none). Run alone (its JAWS window is seen by every process).
std::vector<std::wstring> notified;
// Takes the place of raise_notification, so its parameters must match the call in notify(). The
// text is copied because notify() frees its string on return. Zero counts as success and ends the
// search for a route, while the failure code would send speak_text on to the next one.
long __stdcall record_notification(void* provider, int, int, wchar_t* text, wchar_t*) {
    if (!provider) return static_cast<long>(0x80004003);  // E_POINTER
    notified.emplace_back(text);
    return 0;
}

// Each case sets up the whole system, opens a new client, speaks one word and compares all three
// records: NVDA's, the COM server's and the notifications. A text sent by the wrong route, or by
// two, therefore shows.
TEST(WindowsSpeech, EachReaderGetsItsRoute) {
    const fs::path server_file = platform::executable_dir() / "fake_speech_server.dll";
    const auto server = platform::DynamicLibrary::open(server_file);
    ASSERT_TRUE(server);
    const auto registered =
        reinterpret_cast<void (*)(bool, bool)>(server->symbol("fake_speech_register"));
    const auto jaws_window = reinterpret_cast<void (*)(bool)>(server->symbol("fake_jaws_window"));
    const auto reader_flag =
        reinterpret_cast<void (*)(bool)>(server->symbol("fake_screen_reader_flag"));
    const auto reset =
        reinterpret_cast<void (*)(bool, const wchar_t*)>(server->symbol("fake_speech_reset"));
    const auto heard = reinterpret_cast<const wchar_t* (*)()>(server->symbol("fake_speech_heard"));
    const auto main_window = reinterpret_cast<void* (*)()>(server->symbol("fake_main_window"));
    ASSERT_TRUE(registered && jaws_window && reader_flag && reset && heard && main_window);

    test::TempDir temp;
    // Two resource roots, with and without NVDA's client; a case chooses between them through
    // paths::fix.
    const fs::path with_nvda = temp / "with-nvda", without = temp / "without";
    fs::create_directories(with_nvda);
    fs::create_directories(without);
    fs::copy_file(platform::executable_dir() / "fake_nvda.dll",
                  with_nvda / "nvdaControllerClient64.dll");
    // Held for the whole test, so the recorded texts can be reset and read even in cases whose
    // client has no NVDA library.
    const auto nvda = platform::DynamicLibrary::open(with_nvda / "nvdaControllerClient64.dll");
    ASSERT_TRUE(nvda);
    const auto nvda_reset = reinterpret_cast<void (*)(int)>(nvda->symbol("fake_nvda_reset"));
    const auto nvda_heard =
        reinterpret_cast<const wchar_t* (*)()>(nvda->symbol("fake_nvda_spoken"));

    platform::SpeechSystemCalls& calls = platform::speech_system_calls();
    // A copy, not a reference: the table is shared by the whole process and the cases overwrite
    // it.
    const platform::SpeechSystemCalls system = calls;
    // Creates the provider that notifications are raised on; without it notify() gives up before
    // it reaches the recorder.
    platform::set_speech_window(main_window());
    using platform::ScreenReader;
    struct Case {
        const char* name;
        std::optional<int> nvda_status;  // none: no client beside the program
        // jaws_speaks is the answer the JAWS object gives to SayString, and jaws_object is whether
        // that object is registered at all. Either one being false sends the text on to the
        // notification.
        bool jaws_runs, jaws_speaks, reader_flag, notifications, jaws_object;
        // Voices are separated by "|", each with its language ids in hexadecimal. An id is Arabic
        // when its low ten bits are 1: c01 & 3ff = 1 matches, while 409 and 809 both give 9.
        const wchar_t* voices;
        ScreenReader reader;
        bool result;
        const wchar_t* nvda_got;
        const wchar_t* server_got;
        const wchar_t* notified;
    };
    const wchar_t* nothing = L"";
    // A row usually offers more than one route, so that it proves precedence: status 1 stays
    // silent although notifications and an Arabic voice are at hand. In "sapi(c01,17)" the 17 is
    // the flags argument, 1 | 16.
    const Case cases[] = {
        {"NVDA runs, JAWS too", 0, true, true, true, true, true, L"401", ScreenReader::nvda, true,
         L"\u0643\u062A\u0627\u0628\n", nothing, nothing},
        {"NVDA's status 1", 1, false, true, false, true, true, L"401", ScreenReader::none, false,
         nothing, nothing, nothing},
        {"NVDA's client, JAWS runs", 1717, true, true, true, true, true, L"", ScreenReader::jaws,
         true, nothing, L"jaws:\u0643\u062A\u0627\u0628\n", nothing},
        {"JAWS runs", std::nullopt, true, true, true, true, true, L"", ScreenReader::jaws, true,
         nothing, L"jaws:\u0643\u062A\u0627\u0628\n", nothing},
        {"JAWS does not say it", std::nullopt, true, false, true, true, true, L"",
         ScreenReader::jaws, true, nothing, nothing, L"\u0643\u062A\u0627\u0628"},
        {"JAWS without its object", std::nullopt, true, true, true, true, false, L"",
         ScreenReader::jaws, true, nothing, nothing, L"\u0643\u062A\u0627\u0628"},
        {"another reader", std::nullopt, false, true, true, true, true, L"401", ScreenReader::other,
         true, nothing, nothing, L"\u0643\u062A\u0627\u0628"},
        {"another reader, no notifications: never SAPI", std::nullopt, false, true, true, false,
         true, L"401", ScreenReader::other, false, nothing, nothing, nothing},
        {"no reader, an Arabic voice among others", std::nullopt, false, true, false, true, true,
         L"409|c01", ScreenReader::none, true, nothing, L"sapi(c01,17):\u0643\u062A\u0627\u0628\n",
         nothing},
        {"no reader, English voices only", std::nullopt, false, true, false, true, true,
         L"409|809;409", ScreenReader::none, false, nothing, nothing, nothing},
        {"no reader, no voice: NVDA's client as ever", 1717, false, true, false, true, true, L"409",
         ScreenReader::none, true, L"\u0643\u062A\u0627\u0628\n", nothing, nothing},
    };
    screen_reader::Speech speech;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paths::fix(c.nvda_status ? with_nvda : without);
        // Without a client the status is never asked for, but the call still has to empty the
        // record compared below.
        nvda_reset(c.nvda_status.value_or(0));
        registered(c.jaws_object, true);
        reset(c.jaws_speaks, c.voices);
        jaws_window(c.jaws_runs);
        reader_flag(c.reader_flag);
        calls.raise_notification = c.notifications ? record_notification : nullptr;
        notified.clear();
        // Opened only after the setup, and anew for each case: the constructor loads NVDA's client
        // from the current root, and a client searches for a SAPI voice once and keeps the answer.
        speech = screen_reader::Speech(screen_reader::open());

        // Asked after open(), because the client's constructor supplies the NVDA test that this
        // function tries first.
        EXPECT_EQ(platform::screen_reader_running(), c.reader);
        EXPECT_EQ(speech.speak("كتاب"), c.result);
        EXPECT_EQ(std::wstring(nvda_heard()), c.nvda_got);
        EXPECT_EQ(std::wstring(heard()), c.server_got);
        // An empty expectation means that no notification was raised, which differs from one
        // raised with empty text.
        EXPECT_EQ(notified, c.notified[0] ? std::vector<std::wstring>{c.notified}
                                          : std::vector<std::wstring>{});
    }
    // The client goes first, releasing its COM objects while their server is still registered. The
    // window goes next, and its WM_DESTROY handler releases the provider. The JAWS window, reader
    // flag and registrations are visible outside this process and must not outlast the test; the
    // loop uses EXPECT, so a failed case still gets here.
    speech = screen_reader::Speech();
    platform::set_speech_window(nullptr);
    calls = system;
    jaws_window(false);
    reader_flag(false);
    registered(false, false);
}

#else

// No service running and none that can be started, as where speech-dispatcher is not installed.
TEST(ScreenReader, WithoutTheServiceSpeechIsSilentAndQuick) {
    test::TempDir temp;
    // Both variables are needed: the first leads to a socket that does not exist, the second keeps
    // the client from starting a service of its own.
    test::ScopedEnvironment address("SPEECHD_ADDRESS",
                                    "unix_socket:" + (temp / "none.sock").string());
    test::ScopedEnvironment command("SPEECHD_CMD", (temp / "no-such-program").string());
    screen_reader::Speech speech(screen_reader::open());
    // Taken after open(), so the limit covers only the attempt to speak.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(speech.speak("كتاب"));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
}

// Skips the 44 bytes of a plain PCM WAV header and looks for a sample byte other than zero. A
// missing file, or one with only its header, gives false, so callers can poll before the service
// has written anything.
bool wav_has_sound(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 44; i < bytes.size(); ++i)
        if (bytes[i] != 0) return true;
    return false;
}

// A private Speech Dispatcher whose ALSA output is a WAV file.
TEST(ScreenReader, SpeechDispatcherSpeaksTheText) {
    const fs::path service = "/usr/bin/speech-dispatcher";
    if (!fs::exists(service)) GTEST_SKIP() << "speech-dispatcher is not installed";
    test::TempDir temp;
    fs::create_directories(temp / "home");
    fs::create_directories(temp / "conf");
    const fs::path heard = temp / "heard.wav", socket = temp / "speechd.sock";
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // service reads it.
    std::ofstream(temp / "conf" / "speechd.conf")
        << "AudioOutputMethod \"alsa\"\n"
           "DefaultModule espeak-ng\n"
           "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n";
    // ALSA reads this from HOME. The null slave takes the place of a sound card, so the test needs
    // no audio hardware.
    std::ofstream(temp / "home" / ".asoundrc")
        << "pcm.!default { type file slave.pcm \"null\" file \"" << heard.string()
        << "\" format \"wav\" }\n";
    // Run in the foreground with -s, so the child process is the service itself, and with no idle
    // timeout, so it does not quit before the client connects.
    test::ChildProcess dispatcher(
        {service.string(), "-s", "-t", "0", "-l", "1", "-C", (temp / "conf").string(), "-c",
         "unix_socket", "-S", socket.string(), "-P", (temp / "pid").string()},
        {{"HOME", (temp / "home").string()}, {"XDG_RUNTIME_DIR", temp.path().string()}},
        (temp / "service.log").string());
    ASSERT_TRUE(dispatcher.started());
    // A started process is not yet listening. This waits up to 250 × 20 ms = 5 s for its socket.
    for (int i = 0; i < 250 && !fs::exists(socket); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(socket)) << "the service did not start";

    test::ScopedEnvironment address("SPEECHD_ADDRESS", "unix_socket:" + socket.string());
    screen_reader::Speech speech(screen_reader::open());
    EXPECT_TRUE(speech.speak("مرحبا بك"));
    // Synthesis and output go on after speak() returns, so the file is polled for up to 10 s.
    for (int i = 0; i < 500 && !wav_has_sound(heard); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(wav_has_sound(heard)) << "nothing was spoken";
}

// No service running: the first speech starts one, as Speech Dispatcher's own clients do, with
// the user's configuration, at the user's socket.
TEST(ScreenReader, SpeechDispatcherIsStartedWhenNoneRuns) {
    if (!fs::exists("/usr/bin/speech-dispatcher"))
        GTEST_SKIP() << "speech-dispatcher is not installed";
    test::TempDir temp;
    fs::create_directories(temp / "home");
    fs::create_directories(temp / "config" / "speech-dispatcher");
    const fs::path heard = temp / "heard.wav";
    std::ofstream(temp / "config" / "speech-dispatcher" / "speechd.conf")
        << "AudioOutputMethod \"alsa\"\n"
           "DefaultModule espeak-ng\n"
           "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n";
    std::ofstream(temp / "home" / ".asoundrc")
        << "pcm.!default { type file slave.pcm \"null\" file \"" << heard.string()
        << "\" format \"wav\" }\n";
    // With neither override the client must find the default socket and program by itself.
    test::ScopedEnvironment address("SPEECHD_ADDRESS", std::nullopt);
    test::ScopedEnvironment command("SPEECHD_CMD", std::nullopt);
    // Set in this process because a service started by the client inherits its environment; that
    // is how it finds the configuration, the ALSA file and the runtime directory above.
    test::ScopedEnvironment home("HOME", (temp / "home").string());
    test::ScopedEnvironment config("XDG_CONFIG_HOME", (temp / "config").string());
    test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", temp.path().string());
    const fs::path pid_file = temp / "speech-dispatcher" / "pid" / "speech-dispatcher.pid";
    // The service outlives the client: stop the one this test started.
    struct StopService {
        fs::path pid_file;
        // Runs however the test ends. It is declared after the directory and before the speech
        // client, so the client disconnects first and the pid file still exists when it is read.
        ~StopService() {
            std::ifstream in(pid_file);
            pid_t pid = 0;
            // No file means nothing to stop. Zero or a negative number must not reach kill(),
            // which would signal a whole process group or more.
            if (!(in >> pid) || pid <= 0) return;
            kill(pid, SIGTERM);
            // Signal 0 only asks whether the process exists. It gets 150 × 20 ms = 3 s to end by
            // itself before SIGKILL.
            for (int i = 0; i < 150 && kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(20ms);
            if (kill(pid, 0) == 0) kill(pid, SIGKILL);
        }
    } stop{pid_file};

    screen_reader::Speech speech(screen_reader::open());
    EXPECT_TRUE(speech.speak("مرحبا بك"));
    // Shows that the service listens in this test's runtime directory, so the text did not go to
    // one already running elsewhere.
    EXPECT_TRUE(fs::exists(temp / "speech-dispatcher" / "speechd.sock"));
    for (int i = 0; i < 500 && !wav_has_sound(heard); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(wav_has_sound(heard)) << "nothing was spoken";
}

#endif

}  // namespace
}  // namespace zerbavo
