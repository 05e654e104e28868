#pragma once
// Toolkit-level calls that only one platform needs.

class wxWindow;
class wxString;

namespace zerbavo::platform {

// The name a screen reader reads for a control that shows no label of its own (a gauge).
void set_accessible_name(wxWindow* window, const wxString& name);

// Makes the toolkit's native widgets (list items, message boxes) right to left as well; wx
// keeps GTK from reading the direction from the locale. Call before the first window.
void set_toolkit_right_to_left();

}  // namespace zerbavo::platform
