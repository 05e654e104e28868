#include "gui/tutorials.h"

namespace zerbavo::gui {

void TutorialsPage::open_lessons() {
    Hide();
    auto* page = new Lesson(GetParent());
    page->top = this;
}

void TutorialsPage::open_explorer() {
    Hide();
    auto* page = new KeyboardHelp(GetParent());
    page->top = this;
}

}  // namespace zerbavo::gui
