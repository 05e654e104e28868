#include "platform/screen_reader_running.h"

#include "platform/at_spi.h"

#ifndef _WIN32

namespace zerbavo::platform {

// Orca is the reader the accessibility bus makes known.
ScreenReader screen_reader_running() {
    return at_spi_screen_reader().empty() ? ScreenReader::none : ScreenReader::orca;
}

}  // namespace zerbavo::platform

#endif
