// Reads a program's version information and icon back through the system, as Explorer and the
// file's properties do: one "key=value" line each, for the Windows leg to compare.
//   version_probe <file.exe>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const LPCWSTR GROUP_ICON = MAKEINTRESOURCEW(14);  // RT_GROUP_ICON, in its wide form

BOOL CALLBACK first_name(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    auto* text = reinterpret_cast<std::wstring*>(found);
    *text = IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                                 : std::wstring(name);
    return FALSE;  // Explorer shows the first
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const wchar_t* file = argv[1];
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    std::vector<BYTE> info(size);
    if (size == 0 || !GetFileVersionInfoW(file, 0, size, info.data())) return 1;
    for (const wchar_t* key : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                               L"LegalCopyright", L"OriginalFilename", L"ProductName",
                               L"ProductVersion"}) {
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        wchar_t* value = nullptr;
        UINT length = 0;
        const bool found =
            VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length);
        std::wprintf(L"%ls=%ls\n", key, found && value ? value : L"");
    }

    // The first icon group and how many sizes it holds.
    const HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return 1;
    std::wstring group;
    EnumResourceNamesW(module, GROUP_ICON, first_name, reinterpret_cast<LONG_PTR>(&group));
    int sizes = 0;
    const wchar_t* name = group.empty() || group[0] != L'#'
                              ? group.c_str()
                              : MAKEINTRESOURCEW(std::stoi(group.substr(1)));
    if (HRSRC found = FindResourceW(module, name, GROUP_ICON)) {
        // A group starts with three WORDs: reserved, type, count.
        const auto* header = static_cast<const WORD*>(LockResource(LoadResource(module, found)));
        if (header) sizes = header[2];
    }
    std::wprintf(L"IconGroup=%ls\nIconSizes=%d\n", group.c_str(), sizes);
    return 0;
}
