#pragma once
// Toolkit-level calls that only one platform needs.

#include <wx/defs.h>

namespace zerbavo::platform {

// Makes the toolkit's native widgets (list items, message boxes) right to left as well; wx
// keeps GTK from reading the direction from the locale. Call before the first window.
void set_toolkit_right_to_left();

// The name a screen reader reads for a native widget (UTF-8), where the toolkit gives it none
// of its own: a text field with no label beside it, a page that holds the focus itself.
void set_accessible_name(WXWidget widget, const char* name);

}  // namespace zerbavo::platform
