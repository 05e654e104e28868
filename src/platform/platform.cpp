#include "platform/platform.h"

#include <cstdlib>
#include <fstream>
#include <span>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <dlfcn.h>
#include <unistd.h>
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

std::optional<std::string> environment(const char* name) {
    if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

void set_environment(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
#endif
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

DynamicLibrary::~DynamicLibrary() {
#ifdef _WIN32
    FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

std::unique_ptr<DynamicLibrary> open_system_library(SystemLibrary which) {
#ifdef _WIN32
    static const char* const curl[] = {"libcurl-x64.dll", "libcurl-4.dll", "libcurl.dll"};
    static const char* const crypto[] = {"libcrypto-3-x64.dll", "libcrypto-3.dll"};
#else
    static const char* const curl[] = {"libcurl.so.4", "libcurl-gnutls.so.4"};
    static const char* const crypto[] = {"libcrypto.so.3"};
#endif
    const std::span<const char* const> names = which == SystemLibrary::curl
                                                   ? std::span<const char* const>(curl)
                                                   : std::span<const char* const>(crypto);
    for (const char* name : names)
        if (auto library = DynamicLibrary::open(name, true)) return library;
    return nullptr;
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
