#pragma once
// What a screen reader learns of our windows, through the toolkit's own accessibility layer:
// ATK (read over at-spi by Orca) on GTK, MSAA through wxAccessible on Windows.

#include <functional>

#include <wx/string.h>
#include <wx/window.h>

namespace zerbavo::platform {

// The name and the description a screen reader reads when the control takes the focus. An
// empty text leaves the toolkit's own.
void set_accessible_name(wxWindow* control, const wxString& name);
void set_accessible_description(wxWindow* control, const wxString& description);

// Exposes a top-level window as a dialog: GTK shows every wx top-level as a plain frame.
void set_dialog_role(wxWindow* top);

// Exposes a list box as a list: GTK shows it as a table ("table with 4 rows 1 columns").
void set_list_role(wxWindow* list);

// Tells the reader that `label` describes `window` (GTK's described-by relation; the
// description carries it where there are no relations).
void set_described_by(wxWindow* window, wxWindow* label);

// Tells readers that `child` has joined its parent, so a reader's copy of the tree shows it:
// wx puts its windows into their GTK parent without the signal GTK's containers send.
void announce_new_window(wxWindow* child);

// Calls `reached` each time the keyboard focus reaches `control` or a window inside it: by
// Tab, Shift+Tab, a click, the program or the first focus of its window. wxGTK never tells a
// combo box (wxChoice) of its focus, so there the focus signal of the top-level window is
// watched instead of the control's own focus event.
void on_focus_reached(wxWindow* control, std::function<void()> reached);

}  // namespace zerbavo::platform
