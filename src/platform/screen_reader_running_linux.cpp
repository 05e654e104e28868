#include "platform/screen_reader_running.h"

#ifndef _WIN32

namespace zerbavo::platform {

ScreenReader screen_reader_running() { return ScreenReader::none; }

}  // namespace zerbavo::platform

#endif
