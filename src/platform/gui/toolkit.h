#pragma once
// Toolkit-level calls that only one platform needs.

#include <string>

namespace zerbavo::platform {

// Makes the toolkit's native widgets (list items, message boxes) right to left as well; wx
// keeps GTK from reading the direction from the locale. Call before the first window.
void set_toolkit_right_to_left();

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
