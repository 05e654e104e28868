#include "gui/main_gui.h"

namespace zerbavo::gui {

// No statistics yet: the main menu stays as it is.
void MainPanel::get_stats() {}

}  // namespace zerbavo::gui
