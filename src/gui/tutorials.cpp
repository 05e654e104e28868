/*
 * Builds the tutorials menu and routes the chosen option's command string to the lesson page, the
 * explorer or the way back; any other command does nothing.
 */
#include "gui/tutorials.h"

#include "adapters/sound.h"

namespace zerbavo::gui {

TutorialsPage::TutorialsPage(PageHost& host)
    : MenuPage(host, wxString::FromUTF8("ساحة التعلم"), "tutorials", options, true) {
    voice_option(options[0].command, true);
}

void TutorialsPage::selected() {
    const std::string command = selected_command();
    if (command == "interractive")
        open_lessons();
    else if (command == "explorer")
        open_explorer();
    else if (command == "back")
        back();
}

}  // namespace zerbavo::gui
