#pragma once
// Before typing starts: tells the learner when the active keyboard layout does not type the
// language asked for, and when Caps Lock is on for English letters.

#include <functional>
#include <optional>
#include <string>

#include "platform/gui/keyboard.h"

namespace zerbavo::gui {

// Speaks what is amiss for typing in `language` (0 Arabic, 1 English) and returns it; empty,
// and silent, when the keyboard is ready or the system does not say.
std::string tell_keyboard_state(int language);

// Where the state is read from: the system's by default; a test world gives one that does not
// depend on the machine it runs on. Empty restores the system's.
using KeyboardReader = std::function<std::optional<platform::KeyboardState>()>;
void set_keyboard_reader(KeyboardReader reader);

}  // namespace zerbavo::gui
