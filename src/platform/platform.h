#pragma once
// The platform layer: every call that only Windows or only POSIX has lives behind these
// declarations. Nothing here depends on wxWidgets.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zerbavo::platform {

// The folder that holds the running executable, links resolved.
std::filesystem::path executable_dir();

// An environment variable, or nothing when it is not set.
std::optional<std::string> environment(const char* name);

// A library loaded at run time; unloaded when the object goes.
class DynamicLibrary {
public:
    // Null when the library cannot be loaded.
    static std::unique_ptr<DynamicLibrary> open(const std::filesystem::path& file);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Null when the symbol is missing.
    void* symbol(const char* name) const;

private:
    explicit DynamicLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

// 32 or 64: the pointer width of the running program.
constexpr int pointer_width() { return static_cast<int>(sizeof(void*) * 8); }

}  // namespace zerbavo::platform
