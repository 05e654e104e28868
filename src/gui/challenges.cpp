#include "gui/challenges.h"

#include "gui/hard_letters_drill.h"

namespace zerbavo::gui {

ChallengesPage::ChallengesPage(PageHost& host)
    : MenuPage(host, wxString::FromUTF8("ساحة التحديات"), "challenges", options, true) {}

void ChallengesPage::selected() {
    const std::string command = selected_command();
    if (command == "chars" || command == "words")
        start_challenge(command, optionsList->GetStringSelection());
    else if (command == "drill")
        start_drill();
    else if (command == "back")
        back();
}

void ChallengesPage::start_drill() {
    host().open<HardLettersDrillPage>();
}

}  // namespace zerbavo::gui
