#pragma once
// What to tell a learner about the keyboard before typing starts: a layout that does not type
// the language asked for, and how to switch; Caps Lock on before English letters.

#include <optional>
#include <string>

namespace zerbavo::keyboard_notice {

enum class Script { arabic, latin, other };

struct KeyboardState {
    Script script = Script::other;
    bool caps_lock = false;
};

// The sentences for typing in `language` (0 Arabic, 1 English) on `state`, joined by a blank;
// empty when all is well or the state is not known.
std::string notice(int language, const std::optional<KeyboardState>& state);

}  // namespace zerbavo::keyboard_notice
