#pragma once
// Toolkit-level calls that only one platform needs.

namespace zerbavo::platform {

// Makes the toolkit's native widgets (list items, message boxes) right to left as well; wx
// keeps GTK from reading the direction from the locale. Call before the first window.
void set_toolkit_right_to_left();

}  // namespace zerbavo::platform
