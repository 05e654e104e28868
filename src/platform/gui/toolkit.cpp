#include "platform/gui/toolkit.h"

#include <wx/defs.h>
#include <wx/string.h>
#include <wx/utils.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif
#ifdef _WIN32
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "platform/wide.h"
#endif

namespace zerbavo::platform {

void set_toolkit_right_to_left() {
#ifdef __WXGTK__
    gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
#endif
}

bool mirrors_right_to_left_layout() {
#ifdef _WIN32
    return true;
#else
    return false;
#endif
}

std::string interface_face() {
#ifdef _WIN32
    // Windows' interface face, with Arabic; the family default falls to whatever font the
    // system maps to "Swiss", which need not have it.
    return "Segoe UI";
#else
    return {};
#endif
}

bool open_link(const std::string& url) {
#ifdef _WIN32
    // The shell picks the program registered for the scheme, mail program and browser alike.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
#else
    const wxString link = wxString::FromUTF8(url);
    return link.StartsWith("mailto:") ? wxLaunchDefaultApplication(link)
                                      : wxLaunchDefaultBrowser(link);
#endif
}

}  // namespace zerbavo::platform
