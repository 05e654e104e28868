/*
 * Fills a table of SDL and SDL_mixer function pointers on first request and hands out its address.
 * One macro list drives both builds: it expands to address assignments on Windows and to symbol
 * lookups elsewhere.
 */
#include "platform/audio_library.h"

#include <memory>
#include <optional>

#include "platform/platform.h"

namespace zerbavo::platform {
namespace {

#ifdef _WIN32

std::optional<AudioLibrary> load() {
    AudioLibrary table;
#define ZERBAVO_AUDIO_LINKED(library, name) table.name = &::name;
    ZERBAVO_AUDIO_FUNCTIONS(ZERBAVO_AUDIO_LINKED)
#undef ZERBAVO_AUDIO_LINKED
    return table;
}

#else

template <class Function>
bool resolve(const DynamicLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.symbol(name));
    return function != nullptr;
}

std::optional<AudioLibrary> load() {
    // Kept mapped: SDL leaves threads and exit handlers of its own behind.
    const auto sdl = DynamicLibrary::open("libSDL2-2.0.so.0", true);
    const auto mixer = sdl ? DynamicLibrary::open("libSDL2_mixer-2.0.so.0", true) : nullptr;
    if (!mixer) return std::nullopt;
    AudioLibrary table;
// The list's first argument, sdl or mixer, picks the local handle to search, so those two
// variables must keep their names.
#define ZERBAVO_AUDIO_RESOLVED(library, name) \
    if (!resolve(*library, #name, table.name)) return std::nullopt;
    ZERBAVO_AUDIO_FUNCTIONS(ZERBAVO_AUDIO_RESOLVED)
#undef ZERBAVO_AUDIO_RESOLVED
    return table;
}

#endif

}  // namespace

bool audio_opens_on_any_thread() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

const AudioLibrary* audio_library() {
    // A failed load is remembered too: later calls return null without trying again.
    static const std::optional<AudioLibrary> table = load();
    return table ? &*table : nullptr;
}

}  // namespace zerbavo::platform
