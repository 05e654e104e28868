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

#ifdef __WXGTK__
namespace {

void name_widget(GtkWidget* widget, const char* name) {
    if (AtkObject* accessible = gtk_widget_get_accessible(widget))
        atk_object_set_name(accessible, name);
}

// The combo box's button sits in a box of its own, an internal child.
void name_toggle_buttons(GtkWidget* widget, gpointer name) {
    if (GTK_IS_TOGGLE_BUTTON(widget))
        name_widget(widget, static_cast<const char*>(name));
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), name_toggle_buttons, name);
}

}  // namespace
#endif

void set_accessible_name(wxWindow* control, const wxString& name) {
#ifdef __WXGTK__
    auto* widget = static_cast<GtkWidget*>(control->GetHandle());
    if (widget == nullptr) return;
    const wxScopedCharBuffer text = name.utf8_str();
    if (GTK_IS_COMBO_BOX(widget)) {
        // The focus goes to the combo box's own button, which GTK leaves unnamed.
        gtk_container_forall(GTK_CONTAINER(widget), name_toggle_buttons,
                             const_cast<char*>(text.data()));
        return;
    }
    // A scrolled window is named too: it can be found (though not focused) around its view.
    if (GTK_IS_SCROLLED_WINDOW(widget)) {
        if (GtkWidget* inner = gtk_bin_get_child(GTK_BIN(widget))) name_widget(inner, text.data());
    }
    name_widget(widget, text.data());
#else
    control->SetName(name);
#endif
}

}  // namespace zerbavo::platform
