#include "gui/keyboard_check.h"

#include "core/keyboard_notice.h"
#include "core/screen_reader.h"
namespace zerbavo::gui {

namespace {

KeyboardReader& reader() {
    static KeyboardReader current;
    return current;
}

}  // namespace

void set_keyboard_reader(KeyboardReader reader_) { reader() = std::move(reader_); }

std::string tell_keyboard_state(int language) {
    std::optional<keyboard_notice::KeyboardState> state;
    if (const auto read = reader() ? reader()() : platform::keyboard_state()) {
        using Script = platform::KeyboardState::Script;
        state = keyboard_notice::KeyboardState{
            .script = read->script == Script::arabic  ? keyboard_notice::Script::arabic
                      : read->script == Script::latin ? keyboard_notice::Script::latin
                                                      : keyboard_notice::Script::other,
            .caps_lock = read->caps_lock};
    }
    const std::string text = keyboard_notice::notice(language, state);
    if (!text.empty()) screen_reader::speak(text);
    return text;
}

}  // namespace zerbavo::gui
