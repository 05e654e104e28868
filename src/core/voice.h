#pragma once
// What the domain asks of the sound player and the screen reader. The adapters library answers
// it; the exercises, lessons and assessments voice through it and never see a device.

#include <string_view>

namespace zerbavo::voice {

class Output {
public:
    virtual ~Output() = default;
    // At once, cutting what plays when `stop`.
    virtual bool play(std::string_view clip, bool stop) = 0;
    // Queued behind the clip now playing.
    virtual bool play_wait(std::string_view clip) = 0;
    virtual bool playable(std::string_view clip) = 0;
    virtual void stop_waiting() = 0;
    // Cuts every clip now sounding.
    virtual void stop() = 0;
    // A clip sounding, or queued and not yet started.
    virtual bool playing() = 0;
    virtual bool speak(std::string_view text) = 0;
    // What the voice-over leaves to the user's screen reader (voice_over::State).
    virtual bool speaks_shown_text() = 0;
    virtual bool reader_says_description() = 0;
};

// The run's output; silence while none is in use.
Output& output();

// Makes an output the run's for its lifetime, then puts back the one before.
class Use {
public:
    explicit Use(Output& output);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    Output* previous_;
};

}  // namespace zerbavo::voice
