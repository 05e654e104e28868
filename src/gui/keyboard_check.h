#pragma once
// Before typing starts: tells the learner when the active keyboard layout does not type the
// language asked for, and when Caps Lock is on for English letters.

#include <string>

namespace zerbavo::gui {

class Services;

// Speaks what is amiss for typing in `language` (0 Arabic, 1 English) and returns it; empty,
// and silent, when the keyboard is ready or the services' reader does not say.
std::string tell_keyboard_state(const Services& services, int language);

}  // namespace zerbavo::gui
