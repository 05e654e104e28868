#pragma once
// Text handed to the user's screen reader: NVDA's controller client on Windows,
// Speech Dispatcher on Linux. Missing library or service: silence.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace zerbavo::screen_reader {

// What a screen reader library offers: the platform layer's client; tests use a double.
using Backend = platform::SpeechClient;
// How the services get their backend: the platform's library, or a test's double.
using Opener = std::function<std::unique_ptr<Backend>()>;

// Loads the platform's library (start-up step 4); null when it cannot be loaded.
std::unique_ptr<Backend> open();

class Speech {
public:
    // Without a backend speech is absent.
    explicit Speech(std::unique_ptr<Backend> backend = nullptr) : backend_(std::move(backend)) {}

    // True when the text was handed on: the status was anything but 1.
    bool speak(std::string_view msg);

private:
    std::unique_ptr<Backend> backend_;
};

}  // namespace zerbavo::screen_reader
