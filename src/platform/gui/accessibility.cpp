#include "platform/gui/accessibility.h"

#include <utility>

#include <wx/event.h>
#include <wx/toplevel.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif
#if wxUSE_ACCESSIBILITY
#include <wx/access.h>
#endif

namespace zerbavo::platform {

#ifdef __WXGTK__

namespace {

// The widget a reader sees as the control: the one that takes the focus (a list's tree view
// inside its scrolled window, a text field's entry), or the window itself for a top-level.
AtkObject* accessible_of(wxWindow* window) {
    GtkWidget* widget = window->IsTopLevel() ? window->GetHandle() : window->GetConnectWidget();
    return widget ? gtk_widget_get_accessible(widget) : nullptr;
}

wxDEFINE_EVENT(EVT_FOCUS_REACHED, wxCommandEvent);

// The wx window whose own widget is `widget`, searched from `root` down. Only the handle is
// read, never a virtual: a window being torn down may still be in its parent's list.
wxWindow* window_with_handle(wxWindow* root, GtkWidget* widget) {
    if (root->GetHandle() == widget) return root;
    for (wxWindow* child : root->GetChildren()) {
        if (child->IsTopLevel() || child->IsBeingDeleted()) continue;
        if (wxWindow* found = window_with_handle(child, widget)) return found;
    }
    return nullptr;
}

// Marks the accessibles whose texts we set, so that only those are lent.
constexpr const char* OWN_TEXTS = "zerbavo-own-texts";

// A combo box hands its focus to a toggle button inside it, which GTK makes only when the box
// is shown and which a reader would meet without a name: it takes the control's texts.
// Marks the inner accessibles that hold lent texts, so that a changed name reaches them too
// (a choice named after its current entry).
constexpr const char* LENT_TEXTS = "zerbavo-lent-texts";

void lend_texts(wxWindow* owner, GtkWidget* focused) {
    AtkObject* inner = gtk_widget_get_accessible(focused);
    AtkObject* outer = accessible_of(owner);
    if (!inner || !outer || inner == outer || !g_object_get_data(G_OBJECT(outer), OWN_TEXTS))
        return;
    const bool lent = g_object_get_data(G_OBJECT(inner), LENT_TEXTS) != nullptr;
    const char* name = atk_object_get_name(outer);
    const char* inner_name = atk_object_get_name(inner);
    if (name && *name && (lent || !(inner_name && *inner_name))) {
        atk_object_set_name(inner, name);
        g_object_set_data(G_OBJECT(inner), LENT_TEXTS, inner);
    }
    const char* description = atk_object_get_description(outer);
    const char* inner_description = atk_object_get_description(inner);
    if (description && *description && (lent || !(inner_description && *inner_description))) {
        atk_object_set_description(inner, description);
        g_object_set_data(G_OBJECT(inner), LENT_TEXTS, inner);
    }
}

struct Lending {
    wxWindow* owner;
};

// A combo box's toggle button sits in a box of its own, an internal child.
void lend_to_toggle_buttons(GtkWidget* widget, gpointer data) {
    if (GTK_IS_TOGGLE_BUTTON(widget))
        lend_texts(static_cast<Lending*>(data)->owner, widget);
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), lend_to_toggle_buttons, data);
}

void on_set_focus(GtkWindow*, GtkWidget* focused, gpointer data) {
    auto* top = static_cast<wxWindow*>(data);
    if (!focused || top->IsBeingDeleted()) return;
    // A combo box's focus sits on its inner button: the nearest widget up that wx owns.
    for (GtkWidget* widget = focused; widget; widget = gtk_widget_get_parent(widget)) {
        if (wxWindow* window = window_with_handle(top, widget)) {
            lend_texts(window, focused);
            wxCommandEvent event(EVT_FOCUS_REACHED);
            event.SetEventObject(window);
            window->GetEventHandler()->ProcessEvent(event);
            return;
        }
    }
}

constexpr const char* WATCHED = "zerbavo-focus-watched";

void watch_focus(wxWindow* top) {
    GObject* window = G_OBJECT(top->GetHandle());
    if (!window || g_object_get_data(window, WATCHED)) return;
    g_object_set_data(window, WATCHED, top);
    // After GTK's own handler, so the focus has moved when the control hears of it. The
    // handler goes with the GtkWindow, which wx destroys before the wx window.
    g_signal_connect_after(window, "set-focus", G_CALLBACK(on_set_focus), top);
}

}  // namespace

void set_accessible_name(wxWindow* control, const wxString& name) {
    if (AtkObject* accessible = accessible_of(control); accessible && !name.empty()) {
        atk_object_set_name(accessible, name.utf8_str());
        g_object_set_data(G_OBJECT(accessible), OWN_TEXTS, accessible);
    }
    // A data view's connect widget is its scrolled window; the focus goes to the tree view in it.
    if (GtkWidget* widget = control->GetConnectWidget();
        widget && GTK_IS_SCROLLED_WINDOW(widget) && !name.empty()) {
        if (GtkWidget* inner = gtk_bin_get_child(GTK_BIN(widget))) {
            atk_object_set_name(gtk_widget_get_accessible(inner), name.utf8_str());
            g_object_set_data(G_OBJECT(gtk_widget_get_accessible(inner)), OWN_TEXTS,
                              gtk_widget_get_accessible(inner));
        }
    }
    // A combo box already shown may hold the focus on its button: rename that one at once.
    if (GtkWidget* widget = control->GetHandle(); widget && GTK_IS_COMBO_BOX(widget)) {
        Lending lending{control};
        gtk_container_forall(GTK_CONTAINER(widget), lend_to_toggle_buttons, &lending);
    }
    if (!control->IsTopLevel()) watch_focus(wxGetTopLevelParent(control));
}

void set_accessible_description(wxWindow* control, const wxString& description) {
    if (AtkObject* accessible = accessible_of(control); accessible && !description.empty()) {
        // ATK tells no reader of an object's first description: a field focused before it has
        // one (a lesson's words, once its clip ends) would never be read.
        if (!accessible->description && control->HasFocus())
            atk_object_set_description(accessible, "");
        atk_object_set_description(accessible, description.utf8_str());
        g_object_set_data(G_OBJECT(accessible), OWN_TEXTS, accessible);
    }
    if (!control->IsTopLevel()) watch_focus(wxGetTopLevelParent(control));
}

void set_dialog_role(wxWindow* top) {
    if (AtkObject* accessible = accessible_of(top))
        atk_object_set_role(accessible, ATK_ROLE_DIALOG);
}

void set_list_role(wxWindow* list) {
    if (AtkObject* accessible = accessible_of(list)) atk_object_set_role(accessible, ATK_ROLE_LIST);
}

void set_described_by(wxWindow* window, wxWindow* label) {
    AtkObject* described = accessible_of(window);
    AtkObject* describing = accessible_of(label);
    if (!described || !describing) return;
    atk_object_add_relationship(described, ATK_RELATION_DESCRIBED_BY, describing);
    atk_object_add_relationship(describing, ATK_RELATION_DESCRIPTION_FOR, described);
}

void announce_new_window(wxWindow* child) {
    GtkWidget* widget = child->GetHandle();
    GtkWidget* parent = widget ? gtk_widget_get_parent(widget) : nullptr;
    if (!parent) return;
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    g_signal_emit_by_name(gtk_widget_get_accessible(parent), "children-changed::add",
                          atk_object_get_index_in_parent(accessible), accessible);
}

void on_focus_reached(wxWindow* control, std::function<void()> reached) {
    watch_focus(wxGetTopLevelParent(control));
    control->Bind(EVT_FOCUS_REACHED, [reached = std::move(reached)](wxCommandEvent& event) {
        event.Skip();  // a page around the control may listen too
        reached();
    });
}

#else

#if wxUSE_ACCESSIBILITY
namespace {

// MSAA's answers for one window; what is not set here is the standard proxy's.
class TextAccessible : public wxAccessible {
public:
    explicit TextAccessible(wxWindow* window) : wxAccessible(window) {}

    wxAccStatus GetName(int child, wxString* text) override { return answer(child, name, text); }
    wxAccStatus GetDescription(int child, wxString* text) override {
        return answer(child, description, text);
    }
    wxAccStatus GetRole(int child, wxAccRole* role) override {
        if (child != wxACC_SELF || !dialog) return wxACC_NOT_IMPLEMENTED;
        *role = wxROLE_SYSTEM_DIALOG;
        return wxACC_OK;
    }

    wxString name;
    wxString description;
    bool dialog = false;

private:
    static wxAccStatus answer(int child, const wxString& value, wxString* text) {
        if (child != wxACC_SELF || value.empty()) return wxACC_NOT_IMPLEMENTED;
        *text = value;
        return wxACC_OK;
    }
};

TextAccessible& accessible_of(wxWindow* window) {
    if (auto* own = dynamic_cast<TextAccessible*>(window->GetAccessible())) return *own;
    auto* created = new TextAccessible(window);
    window->SetAccessible(created);  // the window owns it
    return *created;
}

}  // namespace

void set_accessible_name(wxWindow* control, const wxString& name) {
    if (!name.empty()) accessible_of(control).name = name;
}
void set_accessible_description(wxWindow* control, const wxString& description) {
    if (!description.empty()) accessible_of(control).description = description;
}
void set_dialog_role(wxWindow* top) { accessible_of(top).dialog = true; }
void set_list_role(wxWindow*) {}  // a Windows list box is a list already
// MSAA has no relations: the label's text becomes the description, unless one is set.
void set_described_by(wxWindow* window, wxWindow* label) {
    if (accessible_of(window).description.empty())
        set_accessible_description(window, label->GetLabel());
}
#else
void set_accessible_name(wxWindow*, const wxString&) {}
void set_accessible_description(wxWindow*, const wxString&) {}
void set_dialog_role(wxWindow*) {}
void set_list_role(wxWindow*) {}
void set_described_by(wxWindow*, wxWindow*) {}
#endif

void announce_new_window(wxWindow*) {}

void on_focus_reached(wxWindow* control, std::function<void()> reached) {
    control->Bind(wxEVT_SET_FOCUS, [reached = std::move(reached)](wxFocusEvent& event) {
        event.Skip();
        reached();
    });
}

#endif

}  // namespace zerbavo::platform
