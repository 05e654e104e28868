#include "core/screen_reader.h"

#include "core/paths.h"
#include "platform/platform.h"

namespace zerbavo::screen_reader {

namespace {

class PlatformBackend : public Backend {
public:
    explicit PlatformBackend(std::unique_ptr<platform::SpeechClient> client)
        : client_(std::move(client)) {}
    std::optional<int> test_if_running() override { return client_->test_if_running(); }
    bool speak_text(const std::string& text) override { return client_->speak_text(text); }

private:
    std::unique_ptr<platform::SpeechClient> client_;
};

// The loaded library; absent when it could not be loaded.
std::unique_ptr<Backend>& nvda() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

}  // namespace

void setup() {
    auto client = platform::open_speech_client(paths::root_path());
    nvda() = client ? std::make_unique<PlatformBackend>(std::move(client)) : nullptr;
}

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
