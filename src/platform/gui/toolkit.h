#pragma once
// Toolkit-level calls that only one platform needs.

class wxWindow;
class wxString;

namespace zerbavo::platform {

// Makes the toolkit's native widgets (list items, message boxes) right to left as well; wx
// keeps GTK from reading the direction from the locale. Call before the first window.
void set_toolkit_right_to_left();

// The name a screen reader reads for a control that shows no label of its own (a gauge, a
// list, a read-only text). Under GTK it goes on the native widget that takes the focus: a
// choice's inner button, the text or list view inside its scrolled window.
void set_accessible_name(wxWindow* control, const wxString& name);

}  // namespace zerbavo::platform
