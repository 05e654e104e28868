#pragma once
// The functions of SDL and SDL_mixer the sound player calls, through one table. On Linux both
// libraries are loaded at run time: linked, they and the three dozen libraries behind them
// (sound servers, display back ends, codecs the program never plays) load before main, and
// nothing can overlap that with the toolkit's own start. Where they are linked in (Windows,
// one static program) the table points at the linked functions.

#include <SDL.h>
#include <SDL_mixer.h>

namespace zerbavo::platform {

// The table's functions, each as the library names it.
// clang-format off
#define ZERBAVO_AUDIO_FUNCTIONS(X) \
    X(sdl, SDL_SetHint) \
    X(sdl, SDL_SetHintWithPriority) \
    X(sdl, SDL_ResetHint) \
    X(sdl, SDL_InitSubSystem) \
    X(sdl, SDL_QuitSubSystem) \
    X(sdl, SDL_WasInit) \
    X(sdl, SDL_Quit) \
    X(sdl, SDL_RWFromFile) \
    X(sdl, SDL_RWclose) \
    X(sdl, SDL_realloc) \
    X(sdl, SDL_TLSCleanup) \
    X(mixer, Mix_OpenAudio) \
    X(mixer, Mix_CloseAudio) \
    X(mixer, Mix_QuerySpec) \
    X(mixer, Mix_AllocateChannels) \
    X(mixer, Mix_ChannelFinished) \
    X(mixer, Mix_LoadWAV_RW) \
    X(mixer, Mix_FreeChunk) \
    X(mixer, Mix_PlayChannelTimed) \
    X(mixer, Mix_Playing) \
    X(mixer, Mix_HaltChannel) \
    X(mixer, Mix_LoadMUS) \
    X(mixer, Mix_FreeMusic) \
    X(mixer, Mix_PlayMusic) \
    X(mixer, Mix_PlayingMusic) \
    X(mixer, Mix_HaltMusic)
// clang-format on

struct AudioLibrary {
#define ZERBAVO_AUDIO_MEMBER(library, name) decltype(&::name) name = nullptr;
    ZERBAVO_AUDIO_FUNCTIONS(ZERBAVO_AUDIO_MEMBER)
#undef ZERBAVO_AUDIO_MEMBER
};

// Whether the audio output may be opened on a thread that then ends: not on Windows, where the
// sound drivers' COM objects belong to the apartment of the thread that made them.
bool audio_opens_on_any_thread();

// The table, loaded by the first call (a call meanwhile on another thread waits for it); null
// when a library or one of its functions is missing. The libraries stay loaded for good.
const AudioLibrary* audio_library();

}  // namespace zerbavo::platform
