#include "core/voice.h"

namespace zerbavo::voice {

namespace {

class Silence final : public Output {
public:
    bool play(std::string_view, bool) override { return false; }
    bool play_wait(std::string_view) override { return false; }
    bool playable(std::string_view) override { return false; }
    void stop_waiting() override {}
    void stop() override {}
    bool playing() override { return false; }
    bool speak(std::string_view) override { return false; }
    // As the voice-over is with no reader running.
    bool speaks_shown_text() override { return true; }
    bool reader_says_description() override { return false; }
};

// The one pointer to the devices: the domain's content classes voice from deep inside calls
// that carry no services, and only whoever owns the devices sets it (a Use).
Output* current = nullptr;

}  // namespace

Output& output() {
    static Silence silence;
    return current ? *current : silence;
}

Use::Use(Output& output) : previous_(current) { current = &output; }

Use::~Use() { current = previous_; }

}  // namespace zerbavo::voice
