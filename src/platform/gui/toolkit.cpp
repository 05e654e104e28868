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

void set_accessible_name(WXWidget widget, const char* name) {
#ifdef __WXGTK__
    if (!widget) return;
    if (AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(widget)))
        atk_object_set_name(accessible, name);
#else
    (void)widget;
    (void)name;
#endif
}

}  // namespace zerbavo::platform
