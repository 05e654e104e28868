#include "gui/main_gui.h"
#include "gui/tutorials.h"

namespace zerbavo::gui {

void TutorialsPage::open_lessons() {
    Hide();
    auto* page = new Lesson(frame());
    page->top = this;
}

void TutorialsPage::open_explorer() {
    Hide();
    auto* page = new KeyboardHelp(frame());
    page->top = this;
}

}  // namespace zerbavo::gui
