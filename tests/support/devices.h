#pragma once
// The devices a test hears through, made as the services make theirs; the run's voice for as
// long as they live.

#include <memory>

#include "adapters/screen_reader.h"
#include "adapters/sound.h"
#include "adapters/voice_output.h"
#include "core/voice.h"
#include "core/voice_over.h"

namespace zerbavo::test {

struct Devices {
    explicit Devices(std::unique_ptr<screen_reader::Backend> backend = nullptr)
        : speech(std::move(backend)) {}
    ~Devices() { player->shutdown(); }
    Devices(const Devices&) = delete;
    Devices& operator=(const Devices&) = delete;

    std::shared_ptr<voice_over::State> voice_over = std::make_shared<voice_over::State>();
    std::shared_ptr<sound::Player> player = std::make_shared<sound::Player>(voice_over);
    screen_reader::Speech speech;
    adapters::DeviceOutput output{*player, speech, *voice_over};
    voice::Use use{output};
};

}  // namespace zerbavo::test
