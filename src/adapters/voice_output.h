#pragma once
// The domain's voice output on the devices: clips through the sound player, text through the
// screen reader.

#include "core/voice.h"

namespace zerbavo::adapters {

class DeviceOutput final : public voice::Output {
public:
    bool play(std::string_view clip, bool stop) override;
    bool play_wait(std::string_view clip) override;
    bool playable(std::string_view clip) override;
    void stop_waiting() override;
    void stop() override;
    bool playing() override;
    bool speak(std::string_view text) override;
};

}  // namespace zerbavo::adapters
