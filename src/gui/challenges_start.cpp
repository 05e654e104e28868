#include "gui/challenges.h"

namespace zerbavo::gui {

// No rounds yet: the menu stays as it is, as after a cancelled start dialog.
void ChallengesPage::start_challenge(const std::string&, const wxString&) {}

}  // namespace zerbavo::gui
