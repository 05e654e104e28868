#pragma once
// Toolkit-level calls that only one platform needs.

#include <string>

class wxTextCtrl;
class wxTopLevelWindow;
class wxWindow;

namespace zerbavo::platform {

// Gives the window the program's own icon where the executable carries one (Windows).
void set_program_icon(wxTopLevelWindow* window);

// Makes the toolkit's native widgets (list items, message boxes) right to left as well; wx
// keeps GTK from reading the direction from the locale. Call before the first window.
void set_toolkit_right_to_left();

// Has a notebook's tabs drawn by the system straight onto the window: the toolkit's own
// double-buffered drawing mirrors them, glyphs and all, in a right-to-left window where no
// visual theme is active (Windows' classic and high-contrast looks). Elsewhere nothing.
void draw_tabs_natively(wxWindow* notebook);

// Whether a control lays out its text right to left: its own reading order and, for a
// multi-line rich text on Windows, every paragraph's.
bool reads_right_to_left(wxWindow* control);

// Puts a long text (UTF-8) into a multi-line text control as ChangeValue does (no text event,
// the caret at the start). On GTK the text goes to the widget as it is: the toolkit's way
// converts a report of megabytes twice and holds a wide copy of it.
void set_long_text(wxTextCtrl* control, const std::string& text);

// Has the toolkit begin its font set-up, which reads the system's font list on a thread of its
// own, now rather than when the window first measures a text. Where the system's fonts are
// ready at once (Windows), nothing to do.
void start_font_setup();

// Whether a right-to-left window is laid out mirrored, so that what a sizer places at the left
// stands at the right (Windows); GTK places children where the sizer puts them.
bool mirrors_right_to_left_layout();

// The face every font of the program asks for (UTF-8); empty where the toolkit's default face
// serves.
std::string interface_face();

// Opens a web page with the default browser, or a "mailto:" link with the default mail
// program. False when nothing could take it.
bool open_link(const std::string& url);

}  // namespace zerbavo::platform
