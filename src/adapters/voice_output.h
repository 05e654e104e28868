#pragma once
// The domain's voice output on the devices: clips through the sound player, text through the
// screen reader.

#include "adapters/screen_reader.h"
#include "adapters/sound.h"
#include "core/voice.h"
#include "core/voice_over.h"

namespace zerbavo::adapters {

class DeviceOutput final : public voice::Output {
public:
    DeviceOutput(sound::Player& player, screen_reader::Speech& speech,
                 const voice_over::State& voice_over)
        : player_(player), speech_(speech), voice_over_(voice_over) {}
    bool play(std::string_view clip, bool stop) override;
    bool play_wait(std::string_view clip) override;
    bool playable(std::string_view clip) override;
    void stop_waiting() override;
    void stop() override;
    bool playing() override;
    bool speak(std::string_view text) override;
    bool speaks_shown_text() override;
    bool reader_says_description() override;

private:
    sound::Player& player_;
    screen_reader::Speech& speech_;
    const voice_over::State& voice_over_;
};

}  // namespace zerbavo::adapters
