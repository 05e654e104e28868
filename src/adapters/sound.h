#pragma once
// One-channel clip playback with a queue of length one, menu voice-overs, and the music stream.
// Every operation is called on the GUI thread; waiter threads are the player's own.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zerbavo::voice_over {
class State;
}

namespace zerbavo::sound {

// The file of a menu's voice-over for an item, as text; empty when there is none.
std::string item_clip(std::string_view menu, std::string_view item);

// The run has one: begun before the window, then held by the services.
class Player {
public:
    // Holds back the clips that the voice-over leaves to a running screen reader.
    explicit Player(std::shared_ptr<const voice_over::State> voice_over);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Opens the audio output with one mixing channel. Without a usable device it falls back to
    // SDL's dummy driver, so the program runs silently; returns false only if even that fails, and
    // then every operation below is a silent no-op.
    bool setup();
    // setup() on a thread of its own, which then plays `first_clip` at once, so that loading the
    // audio libraries and opening the device overlap the caller's work and the program is heard as
    // soon as the machine allows; every operation waits for it. A play() of that clip while it
    // still plays untouched lets it play on from its start. Where the output must be opened on the
    // thread that uses it, all of it happens here and now.
    void start_setup(std::string_view first_clip);
    // Waits, at most `bound`, until the set-up begun by start_setup() has tried to open the output.
    // Libraries loaded meanwhile on another thread would hold it up (Linux loads one at a time, and
    // opening loads the audio libraries and the driver's own).
    void await_output_tried(std::chrono::milliseconds bound);
    // Stops everything and closes the mixer (tests, and the very end of the program).
    void shutdown();

    // Whether a queued clip may still start; stays set after a queued clip has started.
    bool waiting();

    bool play(std::string_view audio, bool stop = true);
    bool play_wait(std::string_view audio);
    bool play_item(std::string_view menu, std::string_view item, bool wait = false);
    bool play_item(std::string_view menu, int item, bool wait = false);
    void stop_waiting();
    void stop_all();
    // Whether a clip sounds on the channel now, or a queued one is still to start (the music
    // aside).
    bool playing();

    // Whether a clip can be heard: not when its file is missing or cannot be decoded, nor when the
    // mixer is not open. For callers that must say aloud what a clip would have said. A small file
    // not met before is decoded (and kept) to find out; a larger one counts as playable until a
    // play has failed on it, so that asking never holds up the caller.
    bool playable(std::string_view audio);
    // How many bytes of decoded clips the player keeps (tests).
    void set_cache_limit(std::size_t bytes);

    void loop_music(const std::filesystem::path& path);
    bool music_busy();
    void stop_music();
    void stop_sounds();

    // The exit clip: plays a file (relative to the working directory) to its end before returning;
    // silent and immediate when the file is missing.
    void play_to_end(const std::filesystem::path& path);

    // What the player shares with its waiter threads and the mixer's callback.
    struct State;

private:
    std::shared_ptr<const voice_over::State> voice_over_;
    std::shared_ptr<State> state_;
};

}  // namespace zerbavo::sound
