#include "platform/gui/toolkit.h"

#include <wx/defs.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace zerbavo::platform {

void set_toolkit_right_to_left() {
#ifdef __WXGTK__
    gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
#endif
}

}  // namespace zerbavo::platform
