#pragma once
// Toolkit-level calls that only one platform needs.

#include <wx/string.h>
#include <wx/window.h>

namespace zerbavo::platform {

// Makes the toolkit's native widgets (list items, message boxes) right to left as well; wx
// keeps GTK from reading the direction from the locale. Call before the first window.
void set_toolkit_right_to_left();

// The name a screen reader reads for the control, on the native widget that takes the focus
// (under GTK: a choice's inner button, a text or list view inside its scrolled window). Where the
// native controls already carry their text to the screen reader, nothing is done.
void set_accessible_name(wxWindow* control, const wxString& name);

}  // namespace zerbavo::platform
