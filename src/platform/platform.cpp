#include "platform/platform.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "platform/wide.h"
#else
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#endif

namespace zerbavo::platform {

std::filesystem::path executable_dir() {
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    const DWORD size =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(size);
    return std::filesystem::weakly_canonical(std::filesystem::path(buffer)).parent_path();
#else
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::current_path();
    return std::filesystem::weakly_canonical(self).parent_path();
#endif
}

#ifdef _WIN32

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

#endif

std::optional<std::string> environment(const char* name) {
#ifdef _WIN32
    // The narrow environment is in the ANSI code page, which cannot hold an Arabic user name.
    if (const wchar_t* value = _wgetenv(widen(name).c_str())) return narrow(value);
#else
    if (const char* value = std::getenv(name)) return std::string(value);
#endif
    return std::nullopt;
}

void set_environment(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _wputenv_s(widen(name).c_str(), value ? widen(*value).c_str() : L"");
#else
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
#endif
}

std::string narrow_path(const std::filesystem::path& path) {
#ifdef _WIN32
    // Only the names that are not ASCII are shortened, each found by its long path: a short
    // name need not be unique (Wine makes it from a 15-bit hash of the long one), so a path
    // through short names can lead into a sibling folder that happens to share one.
    std::filesystem::path walked;
    std::filesystem::path narrowed;
    bool complete = true;
    for (const std::filesystem::path& part : path) {
        walked /= part;
        const std::wstring name = part.wstring();
        if (std::all_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x80; })) {
            narrowed /= part;
            continue;
        }
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(walked.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            complete = false;
            break;
        }
        FindClose(search);
        // None where the volume keeps no short names.
        if (found.cAlternateFileName[0] == L'\0') {
            complete = false;
            break;
        }
        narrowed /= std::wstring(found.cAlternateFileName);
    }
    if (complete) return narrow(narrowed.wstring());
#endif
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::filesystem::path& file) {
    return open(file, false);
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::filesystem::path& file,
                                                     bool keep_mapped) {
#ifdef _WIN32
    (void)keep_mapped;
    void* handle = reinterpret_cast<void*>(LoadLibraryW(file.wstring().c_str()));
#else
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | (keep_mapped ? RTLD_NODELETE : 0));
#endif
    if (!handle) return nullptr;
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

#ifndef _WIN32
namespace {

// Whether every segment the loader would map lies within the file: one cut short (a copy
// broken off) is mapped past its end, and the program faults when it touches that part.
// Anything else amiss the loader finds and says itself.
bool segments_within_file(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    ElfW(Ehdr) header{};
    if (error || !in.read(reinterpret_cast<char*>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_phentsize != sizeof(ElfW(Phdr)))
        return true;
    if (header.e_phoff + std::uintmax_t{header.e_phnum} * sizeof(ElfW(Phdr)) > size) return false;
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) return false;
        if (segment.p_type == PT_LOAD && segment.p_offset + segment.p_filesz > size) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::open_program(const std::filesystem::path& file,
                                                             std::string& error) {
    if (!segments_within_file(file)) {
        error = file.string() + ": file too short";
        return nullptr;
    }
    void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* reason = dlerror();
        error = reason ? reason : "";
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}
#endif

DynamicLibrary::~DynamicLibrary() {
#ifdef _WIN32
    FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

void* DynamicLibrary::symbol(const char* name) const {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

std::size_t resident_bytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.WorkingSetSize;
#else
    // The second field of statm is the resident set, in pages.
    std::ifstream statm("/proc/self/statm");
    std::size_t total = 0, resident = 0;
    if (!(statm >> total >> resident)) return 0;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

}  // namespace zerbavo::platform
