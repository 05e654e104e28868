#include "adapters/screen_reader.h"

#include "core/paths.h"

namespace zerbavo::screen_reader {

std::unique_ptr<Backend> open() { return platform::open_speech_client(paths::root_path()); }

bool Speech::speak(std::string_view msg) {
    if (!backend_) return false;
    const std::optional<int> status = backend_->test_if_running();
    // Only 1 holds the text back; every other status, "not running" ones included, hands it on.
    if (!status || *status == 1) return false;
    return backend_->speak_text(std::string(msg));
}

}  // namespace zerbavo::screen_reader
