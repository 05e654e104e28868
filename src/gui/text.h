#pragma once
// The one place where the core's UTF-8 text meets wxString.

#include <string>
#include <string_view>

#include <wx/string.h>

namespace zerbavo::gui {

inline wxString to_wx(std::string_view utf8) {
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

inline std::string to_utf8(const wxString& text) {
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

}  // namespace zerbavo::gui
