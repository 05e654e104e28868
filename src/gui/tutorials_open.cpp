/*
 * Opens the lesson page or keyboard explorer through the page host.
 */
#include "gui/tutorials.h"

namespace zerbavo::gui {

void TutorialsPage::open_lessons() {
    host().open<Lesson>();
}

void TutorialsPage::open_explorer() {
    host().open<KeyboardHelp>();
}

}  // namespace zerbavo::gui
