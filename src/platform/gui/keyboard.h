#pragma once
// What the keyboard types now: the active layout and whether Caps Lock is on, as the system
// tells it. Read on the GUI thread, once the toolkit is up.

#include <optional>
#include <string>

namespace zerbavo::platform {

struct KeyboardState {
    enum class Script { arabic, latin, other };
    Script script = Script::other;  // what the letter keys of the active layout type
    std::string name;               // the layout's name as the system gives it; may be empty
    bool caps_lock = false;
};

// Nothing where the system does not say (a display without XKB, Wayland without X).
// X11: the XKB group locked now, its name, and what its home row types; Windows: the keyboard
// layout of the foreground window's thread (the language of its layout, not of its input) and
// the toggle state of VK_CAPITAL.
std::optional<KeyboardState> keyboard_state();

}  // namespace zerbavo::platform
