#pragma once
// What the GUI tests share: a resource root of generated clips, the audio output heard through
// SDL's disk driver, and ways to let the toolkit run and to press keys.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/window.h>

#include "gui/services.h"
#include "support/environment.h"
#include "support/temp_dir.h"
#include "support/wav.h"

// Skips a test that cannot be carried out under Wine, saying why.
#define SKIP_UNDER_WINE(why) \
    if (::zerbavo::test::under_wine()) GTEST_SKIP() << "under Wine: " << (why)

namespace zerbavo::test {

// The seed of every round's draw in the test program: each run asks the same items.
inline constexpr std::uint32_t DRAW_SEED = 1;

// Where a window's update check finds nothing, at once.
inline const gui::UpdateSource NOWHERE{"https://127.0.0.1:1/", {}};

// The services of a test run over the locations fixed now: each round drawn from DRAW_SEED, and
// the update check looking `source`.
std::unique_ptr<gui::Services> make_services(gui::UpdateSource source = NOWHERE,
                                             gui::Presenters presenters = {},
                                             screen_reader::Opener speech = {});

// The test program's one sound player, which every test's services share, and the voice-over
// it follows.
const std::shared_ptr<sound::Player>& sound_player();
const std::shared_ptr<voice_over::State>& voice_over_state();

// The disk driver's output file, fixed by the test program before the player opens.
const std::filesystem::path& audio_output();

// Lets the toolkit handle events, idle work (pending destruction) included, for `ms`.
void pump(int ms = 50);
// Presses a key on the focused window of `top` through the toolkit's input simulation, as
// the X server delivers it (Tab moves the focus as it does for the user).
void press(wxWindow* top, int key, int modifiers = wxMOD_NONE);

// A fresh resource root, made the working directory, with a clip for every sound of the
// menus. Each clip has its own sample value, so what was heard can be named.
class World {
public:
    World();
    ~World();

    // The clips by resource path, each one `ms` long.
    void add_clip(const std::string& relative, int ms);
    void remove_clip(const std::string& relative);

    // Starts listening: what the player outputs from now on.
    void listen();
    // The clips heard since listen(), in order, after letting the toolkit run for `ms`.
    std::vector<std::string> heard(int ms);
    // The clips heard since listen(), once they are `expected` and the last of them has played
    // out, or when `limit_ms` has passed first.
    std::vector<std::string> heard_until(const std::vector<std::string>& expected,
                                         int limit_ms = 5000);
    // How long the named clip sounded, in milliseconds, since listen().
    int heard_ms(const std::string& relative);

    // A clip heard since listen(), and where it lies in the output, in frames.
    struct Span {
        std::string clip;
        long long start;
        long long end;
    };
    std::vector<Span> spans() const;

    TempDir root;

private:
    // The clips heard since listen() and whether the output is silent after them.
    std::vector<std::string> clips_heard(bool* played_out = nullptr) const;
    std::vector<Span> spans(const std::vector<Segment>& segments) const;

    std::map<int, std::string> names_;
    int next_value_ = 1000;
    long long start_ = 0;
    std::filesystem::path old_cwd_;
};

}  // namespace zerbavo::test
