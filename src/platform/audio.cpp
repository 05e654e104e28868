#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zerbavo::platform {

bool play_file_synchronously(const std::filesystem::path& file) {
#ifdef _WIN32
    // winmm is looked up at run time, so only this one declaration is ours to keep right.
    using PlaySoundFunction = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);
    constexpr DWORD PLAY_SYNC = 0x0000, NO_DEFAULT_SOUND = 0x0002, FROM_FILE = 0x00020000;
    static const auto library = DynamicLibrary::open("winmm.dll");
    if (!library) return false;
    const auto play_sound = reinterpret_cast<PlaySoundFunction>(library->symbol("PlaySoundW"));
    if (!play_sound) return false;
    return play_sound(file.wstring().c_str(), nullptr, PLAY_SYNC | NO_DEFAULT_SOUND | FROM_FILE) !=
           FALSE;
#else
    (void)file;
    return false;
#endif
}

}  // namespace zerbavo::platform
