#include "adapters/voice_output.h"

#include "adapters/screen_reader.h"
#include "adapters/sound.h"

namespace zerbavo::adapters {

bool DeviceOutput::play(std::string_view clip, bool stop) { return sound::play(clip, stop); }
bool DeviceOutput::play_wait(std::string_view clip) { return sound::play_wait(clip); }
bool DeviceOutput::playable(std::string_view clip) { return sound::playable(clip); }
void DeviceOutput::stop_waiting() { sound::stop_waiting(); }
void DeviceOutput::stop() { sound::stop_sounds(); }
bool DeviceOutput::playing() { return sound::playing(); }
bool DeviceOutput::speak(std::string_view text) { return screen_reader::speak(text); }

}  // namespace zerbavo::adapters
