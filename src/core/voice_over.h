#pragma once
// One voice at a time: which clips and which speech the program gives while the user's screen
// reader already reads what has the focus. In the automatic mode, while a reader runs, the
// clips that only repeat what the reader says on focus are held back; with no reader, or in
// the mode "always", every clip plays as it always did.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace zerbavo::voice_over {

enum class Mode { automatic, always };

// The settings key, written only once the user changes the mode; the stored texts.
inline constexpr const char* SETTING = "voice_over";
std::string_view stored_text(Mode mode);
// Nothing for a text that names no mode (a hand-edited file).
std::optional<Mode> parse(std::string_view text);
// "تلقائي" or "دائمًا".
std::string_view label(Mode mode);
// "التعليق الصوتي: …", spoken and shown when the mode changes.
std::string announcement(Mode mode);

enum class Clip {
    focus_echo,  // says what the focused control shows: menu voice-overs, arrival clips
    content,     // carries what no reader can know: lessons, letters, feedback, the clock
};

// What a clip is, by its resource path (either separator).
Clip kind_of(std::string_view clip);

// Whether a clip of this kind is played.
bool plays(Clip kind, Mode mode, bool reader_running);
// Whether text that a focused control or dialog already shows is spoken through speech too.
bool speaks_shown_text(Mode mode, bool reader_running);
// Whether the reader says what the focused control's description changes to, so that a cue
// saying the same (the item asked: a letter, a word, the guide's letter) is held back and the
// change waits for the clip before it: in the automatic mode, while a reader runs, where the
// platform tells the reader of the change.
bool reader_says_description(Mode mode, bool reader_running, bool description_change_told);

// The run's voice-over: set on the GUI thread, read by the sound player as it plays.
class State {
public:
    Mode mode() const { return mode_; }
    void set_mode(Mode mode) { mode_ = mode; }
    bool reader_running() const { return reader_; }
    void set_reader_running(bool running) { reader_ = running; }
    bool plays(std::string_view clip) const;
    bool speaks_shown_text() const;
    bool reader_says_description() const;
    // Stores the mode and makes it this run's.
    void store_mode(Mode mode);

private:
    std::atomic<Mode> mode_{Mode::automatic};
    std::atomic<bool> reader_{false};
};

// The mode in settings.ini; the automatic mode when none (or no valid one) is stored. Never
// writes the file.
Mode stored_mode();

}  // namespace zerbavo::voice_over
