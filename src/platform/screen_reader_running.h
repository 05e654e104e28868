#pragma once
// Which screen reader the user runs: the voice-over mode and the choice of a speech route both
// ask it.

namespace zerbavo::platform {

enum class ScreenReader {
    none,   // no reader known to run
    other,  // the system says a reader runs, but not which (Narrator, for one)
    nvda,
    jaws,
    orca,
};

// Asked anew at every call (a few cheap system look-ups), so a reader started or stopped while
// the program runs is seen at once. Windows: JAWS's own window, NVDA's own test when its client
// library lies beside the program or NVDA's window, then the system's screen-reader flag.
ScreenReader screen_reader_running();

// Whether the system tells when a reader starts or stops (Linux: the accessibility bus, watched
// by AtSpiReaderWatch); elsewhere the program asks again from time to time.
#ifdef _WIN32
inline constexpr bool SCREEN_READER_CHANGES_SIGNALLED = false;
#else
inline constexpr bool SCREEN_READER_CHANGES_SIGNALLED = true;
#endif

// Whether a reader is told when the focused control's description changes, and says the new
// one: AT-SPI's description-changed event, which Orca speaks. Windows raises no MSAA event for
// it (wxAccessible has none to send), so there the program must say it itself.
constexpr bool reader_hears_description_changes() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

}  // namespace zerbavo::platform
