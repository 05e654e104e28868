#include "platform/gui/toolkit.h"

#include <wx/dcclient.h>
#include <wx/defs.h>
#include <wx/iconbndl.h>
#include <wx/string.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#endif
#ifdef _WIN32
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <richedit.h>
#include <shellapi.h>

#include <cwchar>
#include <initializer_list>

#include "platform/wide.h"
#endif

namespace zerbavo::platform {

void set_program_icon([[maybe_unused]] wxTopLevelWindow* window) {
#ifdef _WIN32
    // Every size the resource holds: the title bar takes the small one, Alt+Tab the large.
    // Only the program carries it, not the test programs.
    if (FindResourceW(GetModuleHandleW(nullptr), L"AAA_ZERBAVO", MAKEINTRESOURCEW(14)))
        window->SetIcons(wxIconBundle("AAA_ZERBAVO", nullptr));
#endif
}

#ifdef _WIN32
namespace {

// The native controls that show text, by their window class.
bool shows_text(HWND window) {
    wchar_t name[64];
    if (GetClassNameW(window, name, 64) == 0) return false;
    for (const wchar_t* text_class :
         {L"Static", L"Edit", L"RICHEDIT50W", L"RichEdit20W", L"ListBox", L"ComboBox", L"Button",
          L"SysListView32", L"msctls_statusbar32"})
        if (_wcsicmp(name, text_class) == 0) return true;
    return false;
}

// Each control of the GUI thread is made right-to-left reading once it is created (the
// creation hook is too early: the system sets the styles again after it); a rich edit's
// paragraphs with it, the last of which every text put in later takes after.
LRESULT CALLBACK reading_order_hook(int code, WPARAM wparam, LPARAM lparam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
    if (code == HC_ACTION && call->message == WM_CREATE && call->lResult == 0 &&
        (GetWindowLongPtrW(call->hwnd, GWL_STYLE) & WS_CHILD) && shows_text(call->hwnd)) {
        const HWND window = call->hwnd;
        SetWindowLongPtrW(window, GWL_EXSTYLE,
                          GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_RTLREADING);
        wchar_t name[64];
        if (GetClassNameW(window, name, 64) && _wcsicmp(name, L"RICHEDIT50W") == 0) {
            PARAFORMAT2 format{};
            format.cbSize = sizeof format;
            format.dwMask = PFM_RTLPARA;
            format.wEffects = PFE_RTLPARA;
            SendMessageW(window, EM_SETSEL, 0, -1);
            SendMessageW(window, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
            SendMessageW(window, EM_SETSEL, 0, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace
#endif

void set_toolkit_right_to_left() {
#ifdef __WXGTK__
    gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
#endif
#ifdef _WIN32
    // The mirrored layout puts controls at the right; the reading order of a text that mixes
    // Arabic and Latin is each control's own style. Once for the thread, for the whole run.
    static const HHOOK hook =
        SetWindowsHookExW(WH_CALLWNDPROCRET, reading_order_hook, nullptr, GetCurrentThreadId());
    (void)hook;
#endif
}

void draw_tabs_natively([[maybe_unused]] wxWindow* notebook) {
#ifdef _WIN32
    // Bound after the toolkit's own painter, so called before it; not skipped, so it replaces it.
    notebook->Bind(wxEVT_PAINT, [notebook](wxPaintEvent&) {
        wxPaintDC dc(notebook);
        const auto window = static_cast<HWND>(notebook->GetHandle());
        RECT area;
        GetClientRect(window, &area);
        const HDC target = static_cast<HDC>(dc.GetHDC());
        const HBRUSH background = CreateSolidBrush(notebook->GetBackgroundColour().GetRGB());
        FillRect(target, &area, background);
        DeleteObject(background);
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target), PRF_CLIENT);
    });
#endif
}

bool reads_right_to_left(wxWindow* control) {
#ifdef _WIN32
    const auto window = static_cast<HWND>(control->GetHandle());
    if (!(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_RTLREADING)) return false;
    wchar_t name[64];
    if (GetClassNameW(window, name, 64) == 0 || _wcsicmp(name, L"RICHEDIT50W") != 0) return true;
    // The formatting all paragraphs share: a mixed one drops its bit from the mask.
    CHARRANGE kept{};
    SendMessageW(window, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    SendMessageW(window, EM_SETSEL, 0, -1);
    PARAFORMAT2 format{};
    format.cbSize = sizeof format;
    SendMessageW(window, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
    SendMessageW(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    return (format.dwMask & PFM_RTLPARA) && (format.wEffects & PFE_RTLPARA);
#elif defined(__WXGTK__)
    return gtk_widget_get_direction(control->GetHandle()) == GTK_TEXT_DIR_RTL;
#else
    (void)control;
    return false;
#endif
}

void set_long_text(wxTextCtrl* control, const std::string& text) {
#ifdef __WXGTK__
    // A text that is no UTF-8 goes the toolkit's way, which has its own answer to it.
    if (control->IsMultiLine() &&
        g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        GtkTextBuffer* buffer =
            gtk_text_view_get_buffer(GTK_TEXT_VIEW(control->GetConnectWidget()));
        // The control's own handlers would turn the change into events.
        const auto ours = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_DATA);
        g_signal_handlers_block_matched(buffer, ours, 0, 0, nullptr, nullptr, control);
        gtk_text_buffer_set_text(buffer, text.data(), static_cast<gint>(text.size()));
        GtkTextIter start;
        gtk_text_buffer_get_start_iter(buffer, &start);
        gtk_text_buffer_place_cursor(buffer, &start);
        g_signal_handlers_unblock_matched(buffer, ours, 0, 0, nullptr, nullptr, control);
        return;
    }
#endif
    control->ChangeValue(wxString::FromUTF8(text.data(), text.size()));
    control->SetInsertionPoint(0);
}

void start_font_setup() {
#ifdef __WXGTK__
    // The font map of this thread, the GUI thread: the one the toolkit's widgets measure with.
    pango_cairo_font_map_get_default();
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
