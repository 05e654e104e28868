#include "gui/tutorials.h"

namespace zerbavo::gui {

// No lesson page or explorer yet: the menu stays as it is.
void TutorialsPage::open_lessons() {}
void TutorialsPage::open_explorer() {}

}  // namespace zerbavo::gui
