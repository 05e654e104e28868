#include "platform/gui/toolkit.h"

#include <wx/defs.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace zerbavo::platform {

void set_toolkit_right_to_left() {
#ifdef __WXGTK__
    gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
#endif
}

void set_accessible_name(wxWindow* window, const wxString& name) {
#ifdef __WXGTK__
    if (AtkObject* accessible = gtk_widget_get_accessible(window->GetHandle()))
        atk_object_set_name(accessible, name.utf8_str());
#else
    window->SetName(name);
#endif
}

}  // namespace zerbavo::platform
