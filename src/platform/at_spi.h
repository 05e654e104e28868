#pragma once
// Which screen reader listens on the Linux accessibility bus (at-spi). Orca 43 sets no flag
// of its own while it runs (org.a11y.Status.ScreenReaderEnabled stays false, IsEnabled stays
// true after it quits), so a reader is known by what it does there: it registers for focus
// events with the bus's registry, and leaves the bus when it ends.

#include <functional>
#include <memory>
#include <string>

namespace zerbavo::platform {

// "Orca" while Orca listens for focus events on the accessibility bus; empty when no reader is
// known: no session bus, no accessibility bus, or no reader on it. Never starts a session bus.
// Empty on systems without at-spi.
std::string at_spi_screen_reader();

// Calls `changed` with the new answer of at_spi_screen_reader() each time a reader starts or
// stops, from the GLib main loop of the thread that made the watch (the GUI's, which wxGTK
// runs). Destroying the watch ends the calls. Without an accessibility bus it never calls.
class AtSpiReaderWatch {
public:
    explicit AtSpiReaderWatch(std::function<void(const std::string&)> changed);
    ~AtSpiReaderWatch();
    AtSpiReaderWatch(const AtSpiReaderWatch&) = delete;
    AtSpiReaderWatch& operator=(const AtSpiReaderWatch&) = delete;

    // The answer when the watch was made, or at its last call.
    const std::string& reader() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace zerbavo::platform
