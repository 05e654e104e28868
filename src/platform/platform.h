#pragma once
// The platform layer: every call that only Windows or only POSIX has lives behind these
// declarations. Nothing here depends on wxWidgets.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zerbavo::platform {

// The folder that holds the running executable, links resolved.
std::filesystem::path executable_dir();

// An environment variable, or nothing when it is not set.
std::optional<std::string> environment(const char* name);

// Sets or, with nothing, removes an environment variable of this process (tests set APPDATA
// and the audio driver with it).
void set_environment(const char* name, const std::optional<std::string>& value);

// The path in the form the C runtime's narrow functions take, for libraries that read a path
// from the environment (SDL): on Windows an ASCII form of an existing file, each name that is
// not ASCII in its short form, since the narrow environment cannot carry other characters;
// elsewhere the path's own UTF-8.
std::string narrow_path(const std::filesystem::path& path);

// Plays a WAV file to its end through the operating system's own player. False where the system
// has none (everywhere but Windows) or the file could not be played.
bool play_file_synchronously(const std::filesystem::path& file);

// The user's screen reader as a client library offers it.
class SpeechClient {
public:
    virtual ~SpeechClient() = default;
    // The library's status (0: running); nothing when the call failed at the system level.
    virtual std::optional<int> test_if_running() = 0;
    // UTF-8 text; false when it could not be handed on.
    virtual bool speak_text(const std::string& text) = 0;
};

// Windows: the first route that takes the text, in this order: NVDA's controller client
// (nvdaControllerClient32.dll or 64.dll by pointer width, from `root`) while NVDA runs; JAWS's
// automation object while JAWS runs; a UI Automation notification of the main window while any
// other reader runs; SAPI with an Arabic voice while none runs; lastly NVDA's client as ever.
// Linux: Speech Dispatcher through libspeechd, found at run time and connected at the first use.
// Null when nothing could ever speak (Linux without the library).
std::unique_ptr<SpeechClient> open_speech_client(const std::filesystem::path& root);

// The main window's native handle once it exists, null when it goes: UI Automation
// notifications are raised from a small window inside it (Windows). Elsewhere nothing.
void set_speech_window(void* native_window);

#ifdef _WIN32
// The system calls of the speech routes that Wine cannot make; tests put recorders in.
struct SpeechSystemCalls {
    // UiaRaiseNotificationEvent(provider, kind, processing, text, activity id), an HRESULT;
    // null where the system lacks it (before Windows 10 1709).
    long(__stdcall* raise_notification)(void* provider, int kind, int processing, wchar_t* text,
                                        wchar_t* activity) = nullptr;
};
SpeechSystemCalls& speech_system_calls();
#endif

// A library loaded at run time; unloaded when the object goes.
class DynamicLibrary {
public:
    // Null when the library cannot be loaded.
    static std::unique_ptr<DynamicLibrary> open(const std::filesystem::path& file);
    // As above; with `keep_mapped` the code stays in memory after the object goes (POSIX), for
    // libraries that cannot be unloaded cleanly.
    static std::unique_ptr<DynamicLibrary> open(const std::filesystem::path& file,
                                                bool keep_mapped);
#ifndef _WIN32
    // The rest of the program (a library of ours): kept mapped, its functions bound as they are
    // first called, as the loader binds a linked program's. Null with the loader's reason in
    // `error` when it cannot be loaded.
    static std::unique_ptr<DynamicLibrary> open_program(const std::filesystem::path& file,
                                                        std::string& error);
#endif
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Null when the symbol is missing.
    void* symbol(const char* name) const;

private:
    explicit DynamicLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

// The memory this process holds in RAM now, in bytes; 0 when the system does not say (soak
// benchmarks).
std::size_t resident_bytes();

// 32 or 64: the pointer width of the running program.
constexpr int pointer_width() { return static_cast<int>(sizeof(void*) * 8); }

}  // namespace zerbavo::platform
