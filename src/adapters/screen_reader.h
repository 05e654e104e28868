#pragma once
// Text handed to the user's screen reader: NVDA's controller client on Windows,
// Speech Dispatcher on Linux. Missing library or service: silence.

#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace zerbavo::screen_reader {

// What a screen reader library offers: the platform layer's client; tests use a double.
using Backend = platform::SpeechClient;

// Loads the platform's library once (start-up step 4).
void setup();
// Replaces the loaded backend (tests); null leaves speech absent.
void set_backend(std::unique_ptr<Backend> backend);

// True when the text was handed on: the status was anything but 1.
bool speak(std::string_view msg);

}  // namespace zerbavo::screen_reader
