#pragma once
// UTF-8 and the UTF-16 of the Windows API, for the Windows side of the platform layer only.

#ifdef _WIN32

#include <string>
#include <string_view>

namespace zerbavo::platform {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

}  // namespace zerbavo::platform

#endif
