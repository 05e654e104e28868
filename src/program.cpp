// The rest of the program as a library the executable loads once it has begun the sound.

#include <utility>

#include "adapters/startup.h"
#include "gui/app.h"

extern "C" __attribute__((visibility("default"))) int zerbavo_run(int argc, char** argv,
                                                                  zerbavo::startup::Begun* begun) {
    return zerbavo::gui::run(argc, argv, std::move(*begun));
}
