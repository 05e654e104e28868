#include "platform/gui/keyboard.h"

#ifdef __WXGTK__
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/XKBlib.h>
#include <gdk/gdkx.h>
#endif
#endif
#ifdef _WIN32
#include <windows.h>

#include "platform/wide.h"
#endif

namespace zerbavo::platform {

namespace {

#if defined(__WXGTK__) && defined(GDK_WINDOWING_X11)
using Script = KeyboardState::Script;

Script script_of(KeySym keysym) {
    // The Arabic keysyms of X11, and the Unicode ones of the Arabic block.
    if ((keysym >= 0x5a0 && keysym <= 0x5ff) || (keysym >= 0x1000600 && keysym <= 0x10006ff))
        return Script::arabic;
    if ((keysym >= 'a' && keysym <= 'z') || (keysym >= 'A' && keysym <= 'Z')) return Script::latin;
    return Script::other;
}

std::optional<KeyboardState> x11_state(Display* display) {
    XkbStateRec xkb{};
    if (XkbGetState(display, XkbUseCoreKbd, &xkb) != Success) return std::nullopt;
    KeyboardState state;
    state.caps_lock = (xkb.locked_mods & LockMask) != 0;
    const int group = xkb.group;
    // The home row (A to L of a US keyboard: evdev codes 38 to 46) in the group now locked; the
    // first letter key that says decides.
    for (KeyCode code = 38; code <= 46 && state.script == Script::other; ++code)
        state.script = script_of(XkbKeycodeToKeysym(display, code, group, 0));
    if (XkbDescPtr keyboard = XkbAllocKeyboard()) {
        if (XkbGetNames(display, XkbGroupNamesMask, keyboard) == Success && keyboard->names &&
            keyboard->names->groups[group] != None) {
            if (char* name = XGetAtomName(display, keyboard->names->groups[group])) {
                state.name = name;
                XFree(name);
            }
        }
        XkbFreeKeyboard(keyboard, 0, True);
    }
    return state;
}
#endif

}  // namespace

std::optional<KeyboardState> keyboard_state() {
#if defined(__WXGTK__) && defined(GDK_WINDOWING_X11)
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
    return x11_state(gdk_x11_display_get_xdisplay(display));
#elif defined(_WIN32)
    HWND window = GetForegroundWindow();
    DWORD thread = window ? GetWindowThreadProcessId(window, nullptr) : 0;
    // Our own thread as 0, the form Wine answers too.
    if (thread == GetCurrentThreadId()) thread = 0;
    const HKL layout = GetKeyboardLayout(thread);
    // The high word names the layout the keys follow, the low word the input language, which
    // may differ (Arabic typed on a US layout); a variant (F0xx) leaves only the language.
    const auto handle = reinterpret_cast<ULONG_PTR>(layout);
    const WORD device = HIWORD(handle);
    const LANGID language = (device & 0xF000) == 0xF000 ? LOWORD(handle) : device;
    KeyboardState state;
    switch (PRIMARYLANGID(language)) {
        case LANG_ARABIC: state.script = KeyboardState::Script::arabic; break;
        // Layouts of other Latin-script languages type the letters an English round asks
        // for as well, but only English is said to be one.
        case LANG_ENGLISH: state.script = KeyboardState::Script::latin; break;
        default: state.script = KeyboardState::Script::other; break;
    }
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
        state.name = narrow(name);
    state.caps_lock = (GetKeyState(VK_CAPITAL) & 1) != 0;
    return state;
#else
    return std::nullopt;
#endif
}

}  // namespace zerbavo::platform
