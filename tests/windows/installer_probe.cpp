// Stands in for a downloaded installer: once started, it leaves a file named "started" beside
// itself holding its command line, so a test sees whether it ran, and "folder" holding the
// folder it was started in.
#include <windows.h>

#include <fstream>
#include <string>

int main() {
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    const std::wstring marker = self.substr(0, self.find_last_of(L"\\/") + 1) + L"started";
    const wchar_t* line = GetCommandLineW();
    std::ofstream(marker.c_str(), std::ios::binary)
        .write(reinterpret_cast<const char*>(line),
               static_cast<std::streamsize>(std::wstring(line).size() * sizeof(wchar_t)));
    std::wstring folder(32768, L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    const std::wstring folder_file = self.substr(0, self.find_last_of(L"\\/") + 1) + L"folder";
    std::ofstream(folder_file.c_str(), std::ios::binary)
        .write(reinterpret_cast<const char*>(folder.data()),
               static_cast<std::streamsize>(folder.size() * sizeof(wchar_t)));
}
