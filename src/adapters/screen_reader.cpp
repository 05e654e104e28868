#include "adapters/screen_reader.h"

#include "core/paths.h"

namespace zerbavo::screen_reader {

namespace {

// The loaded library; absent when it could not be loaded.
std::unique_ptr<Backend>& nvda() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

}  // namespace

void setup() { nvda() = platform::open_speech_client(paths::root_path()); }

void set_backend(std::unique_ptr<Backend> backend) { nvda() = std::move(backend); }

bool speak(std::string_view msg) {
    Backend* backend = nvda().get();
    if (!backend) return false;
    const std::optional<int> status = backend->test_if_running();
    // Only 1 holds the text back; every other status, "not running" ones included, hands it on.
    if (!status || *status == 1) return false;
    return backend->speak_text(std::string(msg));
}

}  // namespace zerbavo::screen_reader
