/*
 * Hands each voice call straight to the player, speech or voice-over object, which are held by
 * reference and so must outlive this one.
 */
#include "adapters/voice_output.h"

namespace zerbavo::adapters {

bool DeviceOutput::play(std::string_view clip, bool stop) { return player_.play(clip, stop); }
bool DeviceOutput::play_wait(std::string_view clip) { return player_.play_wait(clip); }
bool DeviceOutput::playable(std::string_view clip) { return player_.playable(clip); }
void DeviceOutput::stop_waiting() { player_.stop_waiting(); }
// Reaches only the player; speech_ gets no call here.
void DeviceOutput::stop() { player_.stop_sounds(); }
bool DeviceOutput::playing() { return player_.playing(); }
bool DeviceOutput::speak(std::string_view text) { return speech_.speak(text); }
// Asked anew on each call, since nothing is cached here.
bool DeviceOutput::speaks_shown_text() { return voice_over_.speaks_shown_text(); }
bool DeviceOutput::reader_says_description() { return voice_over_.reader_says_description(); }

}  // namespace zerbavo::adapters
