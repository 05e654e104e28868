#include "platform/installer.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: these two build on its types.
#include <softpub.h>
#include <wintrust.h>
#endif

#ifndef ZERBAVO_UPDATE_PUBLISHER
#define ZERBAVO_UPDATE_PUBLISHER ""
#endif

namespace zerbavo::platform {

const char* const EXPECTED_PUBLISHER = ZERBAVO_UPDATE_PUBLISHER;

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

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// The name of the certificate that signed the file, from a verification still open.
std::wstring signer_name(HANDLE state) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR* signer =
        provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!certificate || !certificate->pCert) return {};
    wchar_t name[512] = {};
    CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 512);
    return name;
}

struct Verdict {
    LONG status;          // ERROR_SUCCESS when the signature and its chain hold
    std::wstring signer;  // who signed, when they do
};

// Whether the file carries a valid Authenticode signature, and whose.
Verdict verify_signature(const std::wstring& file) {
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
    Verdict verdict{WinVerifyTrust(no_window, &action, &data), {}};
    if (verdict.status == ERROR_SUCCESS) verdict.signer = signer_name(data.hWVTStateData);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(no_window, &action, &data);
    return verdict;
}

}  // namespace

InstallerStart start_installer(const std::filesystem::path& file, const std::string& publisher) {
    const std::wstring program = file.wstring();
    const Verdict verdict = verify_signature(program);
    if (verdict.status != ERROR_SUCCESS)
        return {InstallerStart::Outcome::failed, system_message(static_cast<DWORD>(verdict.status))};
    // A trusted chain says only that someone signed it; the maker is the one signer we take.
    if (!publisher.empty() && verdict.signer != wide(publisher))
        return {InstallerStart::Outcome::failed,
                "ملف التحديث موقع من ناشر غير متوقع: " + utf8(verdict.signer)};
    // The program named on its own, so that nothing in the path is read as another argument.
    std::wstring command_line = L"\"" + program + L"\" /silent";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Its own folder, which holds nothing else, is where it looks for what it loads.
    const std::wstring folder = file.parent_path().wstring();
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process))
        return {InstallerStart::Outcome::failed, system_message(GetLastError())};
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {InstallerStart::Outcome::started, {}};
}

#else

InstallerStart start_installer(const std::filesystem::path&, const std::string&) {
    return {InstallerStart::Outcome::unsupported, {}};
}

#endif

}  // namespace zerbavo::platform
