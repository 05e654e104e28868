#pragma once
// Text handed to the user's screen reader: NVDA's controller client on Windows,
// Speech Dispatcher on Linux. Missing library or service: silence.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zerbavo::screen_reader {

// What a screen reader library offers; the real ones live in the platform layer, tests use a
// double.
class Backend {
public:
    virtual ~Backend() = default;
    // The library's status; std::nullopt when the call failed at the operating-system level.
    virtual std::optional<int> test_if_running() = 0;
    // The text in UTF-8 (a Windows backend widens it); false when the call failed at the
    // operating-system level.
    virtual bool speak_text(const std::string& text) = 0;
};

// Loads the platform's library once (start-up step 4).
void setup();
// Replaces the loaded backend (tests); null leaves speech absent.
void set_backend(std::unique_ptr<Backend> backend);

// True when the text was handed on: the status was anything but 1.
bool speak(std::string_view msg);

}  // namespace zerbavo::screen_reader
