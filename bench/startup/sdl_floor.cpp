// The floor under the program's first sound: nothing but SDL_mixer opened as the program opens
// it, playing the start-up clip given on the command line.

#include <SDL.h>
#include <SDL_mixer.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_AUDIO) != 0) return 1;
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, 512) != 0)
        return 1;
    Mix_AllocateChannels(1);
    Mix_Chunk* clip = Mix_LoadWAV(argv[1]);
    if (!clip || Mix_PlayChannel(0, clip, 0) < 0) return 1;
    while (Mix_Playing(0)) SDL_Delay(10);
    Mix_FreeChunk(clip);
    Mix_CloseAudio();
    SDL_Quit();
    return 0;
}
