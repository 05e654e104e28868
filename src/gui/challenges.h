#pragma once
// The challenges menu.

#include <string>

#include "gui/components.h"

namespace zerbavo::gui {

class ChallengesPage : public MenuPage {
public:
    static constexpr MenuOption options[] = {
        {"تحدي الحروف", "chars"},
        {"تحدي الكلمات", "words"},
        {"تدريب الحروف الصعبة", "drill"},
        {"رجوع", "back"},
    };

    explicit ChallengesPage(PageHost& host);
    void selected() override;

    // Asks for the round's settings and opens the round page; `command` is "chars" or
    // "words", `label` the chosen option's text. The rounds plug in here.
    void start_challenge(const std::string& command, const wxString& label);
    // Opens the hard letters drill.
    void start_drill();
};

}  // namespace zerbavo::gui
