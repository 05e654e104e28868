#pragma once
// What the program begins before anything else, and, on Linux, the entry that loads the rest.

#include <exception>
#include <memory>

#include "adapters/sound.h"
#include "core/voice_over.h"

namespace zerbavo::startup {

inline constexpr const char* STARTUP_CLIP = "sounds/startup.wav";

// What begin() did, handed on to the window: a failure there is shown as any other at start-up.
// The player, already setting up, goes on to the services with the voice-over it follows.
struct Begun {
    std::exception_ptr failure;
    std::shared_ptr<voice_over::State> voice_over = std::make_shared<voice_over::State>();
    std::shared_ptr<sound::Player> sound = std::make_shared<sound::Player>(voice_over);
};

// Fixes the resource root as the working directory and the run's locations, and begins the
// sound set-up with the start-up clip: a blind user knows the program has started when it is
// heard, so nothing else goes first.
Begun begin();

#ifndef _WIN32
// The rest of the program (the window and all it uses) is a library of ours, loaded after
// begin(): the dozens of toolkit libraries it links then load while the sound is set up,
// instead of before main. Returns the program's exit status; when the library cannot be
// loaded, says so in Arabic on the standard error, stops the sound and returns 1.
int run_program(int argc, char** argv, Begun begun);

// Its name; the program's own run(argc, argv, Begun*) is exported under RUN_SYMBOL.
inline constexpr const char* PROGRAM_LIBRARY = "zerbavo-program.so";
inline constexpr const char* RUN_SYMBOL = "zerbavo_run";
inline constexpr const char* LOAD_FAILED_MESSAGE =
    "تعذر بدء البرنامج: أحد ملفاته مفقود أو تالف، فأعد تثبيته.";
#endif

}  // namespace zerbavo::startup
