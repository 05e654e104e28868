#include "platform/installer.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: these two build on its types.
#include <softpub.h>
#include <wintrust.h>
#endif

namespace zerbavo::platform {

#ifdef _WIN32
namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    if (text.empty()) {
        // The code in the form Windows documents it: 0x800B0100.
        static const wchar_t digits[] = L"0123456789ABCDEF";
        text = L"0x";
        for (int shift = 28; shift >= 0; shift -= 4) text += digits[(code >> shift) & 0xF];
    }
    return utf8(text);
}

// ERROR_SUCCESS when the file carries a valid Authenticode signature.
LONG verify_signature(const std::wstring& file) {
    WINTRUST_FILE_INFO file_info{};
    file_info.cbStruct = sizeof file_info;
    file_info.pcwszFilePath = file.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file_info;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const HWND no_window = static_cast<HWND>(INVALID_HANDLE_VALUE);
    const LONG status = WinVerifyTrust(no_window, &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(no_window, &action, &data);
    return status;
}

}  // namespace

InstallerStart start_installer(const std::filesystem::path& file) {
    const std::wstring program = file.wstring();
    if (const LONG trust = verify_signature(program); trust != ERROR_SUCCESS)
        return {InstallerStart::Outcome::failed, system_message(static_cast<DWORD>(trust))};
    // The program named on its own, so that nothing in the path is read as another argument.
    std::wstring command_line = L"\"" + program + L"\" /silent";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return {InstallerStart::Outcome::failed, system_message(GetLastError())};
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {InstallerStart::Outcome::started, {}};
}

#else

InstallerStart start_installer(const std::filesystem::path&) {
    return {InstallerStart::Outcome::unsupported, {}};
}

#endif

}  // namespace zerbavo::platform
