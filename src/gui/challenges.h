#pragma once
// The challenges menu.

#include <string>
#include <vector>

#include "core/exercise.h"

#include "gui/components.h"

namespace zerbavo::gui {

class ChallengesPage : public MenuPage {
public:
    // The arena's challenges and the drills, from their rows in the table of exercise kinds,
    // then the way back.
    static const std::vector<MenuOption> options;

    explicit ChallengesPage(PageHost& host);
    void selected() override;

    // Asks for the round's settings and opens the round page of the challenge `kind`, `label`
    // the chosen option's text.
    void start_challenge(const exercise::Kind& kind, const wxString& label);
    // Opens the drill `kind`.
    void start_drill(const exercise::Kind& kind);
};

}  // namespace zerbavo::gui
