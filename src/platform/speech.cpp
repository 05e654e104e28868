#include "platform/platform.h"

// The Windows routes are in speech_windows.cpp.
#ifndef _WIN32
#include <pthread.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace zerbavo::platform {

#ifndef _WIN32

namespace {

// The few libspeechd calls used, declared here so that neither the headers nor the library are
// needed to build or to run.
struct SPDConnection;
constexpr int SPD_MODE_SINGLE = 0;
constexpr int SPD_MESSAGE = 2;  // queued behind earlier messages, never cancelling them
constexpr int AUTOSPAWN = 1;
constexpr auto RETRY = std::chrono::seconds(3);
using SpdOpen2 = SPDConnection* (*)(const char*, const char*, const char*, int, void*, int, char**);
using SpdSay = int (*)(SPDConnection*, int, const char*);
using SpdSetLanguage = int (*)(SPDConnection*, const char*);
using SpdClose = void (*)(SPDConnection*);

// A write to a service that went away raises SIGPIPE; keep it from ending the program.
class SigpipeBlocked {
public:
    SigpipeBlocked() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~SigpipeBlocked() {
        if (!was_pending_) {
            const timespec none{};
            while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

private:
    sigset_t pipe_{}, old_{};
    bool was_pending_ = false;
};

class SpeechDispatcherClient : public SpeechClient {
public:
    explicit SpeechDispatcherClient(std::unique_ptr<DynamicLibrary> library)
        : library_(std::move(library)) {
        open2_ = reinterpret_cast<SpdOpen2>(library_->symbol("spd_open2"));
        say_ = reinterpret_cast<SpdSay>(library_->symbol("spd_say"));
        set_language_ = reinterpret_cast<SpdSetLanguage>(library_->symbol("spd_set_language"));
        close_ = reinterpret_cast<SpdClose>(library_->symbol("spd_close"));
    }
    ~SpeechDispatcherClient() override { disconnect(); }

    bool usable() const { return open2_ && say_ && set_language_ && close_; }

    // 0 once connected; 1, the "not running" status, when the service cannot be reached.
    std::optional<int> test_if_running() override { return connect() ? 0 : 1; }

    bool speak_text(const std::string& text) override {
        if (!connect()) return false;
        SigpipeBlocked guard;
        if (say_(connection_, SPD_MESSAGE, text.c_str()) >= 0) return true;
        disconnect();  // the next call connects afresh, to a restarted service for instance
        return false;
    }

private:
    // Connects on first use, never at start-up. With no service running, libspeechd starts one
    // as its own clients have it (SPEECHD_CMD, or the installed speech-dispatcher, at the
    // address asked for). After a failure it tries again only now and then, since each failed
    // attempt costs a spawn and leaks a little inside libspeechd.
    bool connect() {
        if (connection_) return true;
        const auto now = std::chrono::steady_clock::now();
        if (tried_ && now - last_attempt_ < RETRY) return false;
        tried_ = true;
        last_attempt_ = now;
        SigpipeBlocked guard;
        char* error = nullptr;
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler not_ours;  // libspeechd leaks a string when it cannot connect
#endif
        connection_ =
            open2_("zerbavo", "main", nullptr, SPD_MODE_SINGLE, nullptr, AUTOSPAWN, &error);
        std::free(error);
        if (connection_) set_language_(connection_, "ar");
        return connection_ != nullptr;
    }

    void disconnect() {
        if (!connection_) return;
        SigpipeBlocked guard;
        close_(connection_);
        connection_ = nullptr;
    }

    std::unique_ptr<DynamicLibrary> library_;
    SpdOpen2 open2_ = nullptr;
    SpdSay say_ = nullptr;
    SpdSetLanguage set_language_ = nullptr;
    SpdClose close_ = nullptr;
    SPDConnection* connection_ = nullptr;
    bool tried_ = false;
    std::chrono::steady_clock::time_point last_attempt_;
};

}  // namespace

std::unique_ptr<SpeechClient> open_speech_client(const std::filesystem::path&) {
    // glib-based: unloading it is not safe, so it stays mapped.
    auto library = DynamicLibrary::open("libspeechd.so.2", true);
    if (!library) return nullptr;
    auto client = std::make_unique<SpeechDispatcherClient>(std::move(library));
    if (!client->usable()) return nullptr;
    return client;
}

void set_speech_window(void*) {}

#endif

}  // namespace zerbavo::platform
