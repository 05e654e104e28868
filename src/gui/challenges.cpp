/*
 * Fills the challenges menu from the table of exercise kinds and maps the chosen command back to a
 * row of that table. A row's arena entry leads to the settings dialog and a round page, its drill
 * entry to a drill page, and "back" leaves the menu.
 */
#include "gui/challenges.h"

#include "gui/hard_letters_drill.h"

namespace zerbavo::gui {

namespace {

std::vector<MenuOption> challenge_options() {
    std::vector<MenuOption> options;
    // The rows' texts are literals, so their views end in a null.
    for (const exercise::Kind& kind : exercise::kinds())
        if (kind.arena) options.push_back({kind.arena->title.data(), kind.arena->command.data()});
    for (const exercise::Kind& kind : exercise::kinds())
        if (kind.drill) options.push_back({kind.drill->title.data(), kind.drill->command.data()});
    options.push_back({"رجوع", "back"});
    return options;
}

}  // namespace

// Filled during static initialisation, so the kinds table must be readable before main; the
// options keep bare pointers into its texts.
const std::vector<MenuOption> ChallengesPage::options = challenge_options();

ChallengesPage::ChallengesPage(PageHost& host)
    : MenuPage(host, wxString::FromUTF8("ساحة التحديات"), "challenges", options, true) {}

void ChallengesPage::selected() {
    const std::string command = selected_command();
    for (const exercise::Kind& kind : exercise::kinds()) {
        if (kind.arena && kind.arena->command == command)
            return start_challenge(kind, optionsList->GetStringSelection());
        if (kind.drill && kind.drill->command == command) return start_drill(kind);
    }
    if (command == "back")
        back();
}

void ChallengesPage::start_drill(const exercise::Kind& kind) {
    host().open<HardLettersDrillPage>(kind);
}

}  // namespace zerbavo::gui
