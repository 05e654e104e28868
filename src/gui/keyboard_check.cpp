/*
 * Turns the platform's keyboard reading into the form the notice rules take, then speaks the
 * resulting text, if there is one, and returns it.
 */
#include "gui/keyboard_check.h"

#include "core/keyboard_notice.h"
#include "core/voice.h"
#include "gui/services.h"

namespace zerbavo::gui {

std::string tell_keyboard_state(const Services& services, int language) {
    std::optional<keyboard_notice::KeyboardState> state;
    // No reader and a reader without an answer both leave `state` empty, and the notice is still
    // asked for.
    const auto read = services.keyboard_reader ? services.keyboard_reader() : std::nullopt;
    if (read) {
        using Script = platform::KeyboardState::Script;
        state = keyboard_notice::KeyboardState{
            .script = read->script == Script::arabic  ? keyboard_notice::Script::arabic
                      : read->script == Script::latin ? keyboard_notice::Script::latin
                                                      : keyboard_notice::Script::other,
            .caps_lock = read->caps_lock};
    }
    const std::string text = keyboard_notice::notice(language, state);
    if (!text.empty()) voice::output().speak(text);
    return text;
}

}  // namespace zerbavo::gui
