/*
 * Decides which clips and texts the program voices itself and which it leaves to a running screen
 * reader. The free functions hold the rules and depend only on their arguments; State feeds them
 * its current mode and reader flag, after kind_of has sorted a clip by its path. The mode is kept
 * in the settings as a short text, which stored_mode reads and store_mode writes.
 */
#include "core/voice_over.h"

#include <algorithm>

#include "core/config.h"
#include "platform/screen_reader_running.h"

namespace zerbavo::voice_over {

namespace {

// The clips that name the menu the user arrives at, as its focused list does.
constexpr std::string_view ARRIVAL_CLIPS[] = {"sounds/home.wav", "sounds/challenges.wav",
                                              "sounds/tutorials.wav"};

}  // namespace

std::string_view stored_text(Mode mode) { return mode == Mode::always ? "always" : "auto"; }

std::optional<Mode> parse(std::string_view text) {
    if (text == "auto") return Mode::automatic;
    if (text == "always") return Mode::always;
    return std::nullopt;
}

std::string_view label(Mode mode) { return mode == Mode::always ? "دائمًا" : "تلقائي"; }

std::string announcement(Mode mode) { return "التعليق الصوتي: " + std::string(label(mode)); }

// Compares with forward slashes only, so "C:\app\sounds\home.wav" ends with "/sounds/home.wav" and
// is a focus echo. The slash before the name keeps a folder such as "mysounds" from matching. A
// path that fits no pattern counts as content, which is never held back.
Clip kind_of(std::string_view clip) {
    std::string path(clip);
    std::replace(path.begin(), path.end(), '\\', '/');
    // Menu and dialog voice-overs, whether given relative or resolved to an absolute path.
    if (path.starts_with("sounds/menus/") || path.find("/sounds/menus/") != std::string::npos)
        return Clip::focus_echo;
    for (std::string_view arrival : ARRIVAL_CLIPS)
        if (path == arrival || path.ends_with("/" + std::string(arrival))) return Clip::focus_echo;
    return Clip::content;
}

bool plays(Clip kind, Mode mode, bool reader_running) {
    // A clip is held back only when it is a focus echo, the mode is automatic and a reader runs.
    return kind == Clip::content || mode == Mode::always || !reader_running;
}

bool speaks_shown_text(Mode mode, bool reader_running) {
    return mode == Mode::always || !reader_running;
}

bool reader_says_description(Mode mode, bool reader_running, bool description_change_told) {
    return mode == Mode::automatic && reader_running && description_change_told;
}

bool State::plays(std::string_view clip) const {
    // The qualifier is needed: inside the class the plain name finds the member, not the rule.
    return voice_over::plays(kind_of(clip), mode(), reader_running());
}

bool State::speaks_shown_text() const {
    return voice_over::speaks_shown_text(mode(), reader_running());
}

bool State::reader_says_description() const {
    return voice_over::reader_says_description(mode(), reader_running(),
                                               platform::reader_hears_description_changes());
}

Mode stored_mode() {
    try {
        // No stored text, an unknown text and a ConfigError all end in the automatic mode.
        if (const auto text = config::config_stored(SETTING))
            return parse(*text).value_or(Mode::automatic);
    } catch (const config::ConfigError&) {
        // an unreadable file: the default, as for a missing one
    }
    return Mode::automatic;
}

void State::store_mode(Mode mode) {
    // Stored first: if this throws, the run keeps its old mode.
    config::config_set(SETTING, std::string(stored_text(mode)));
    set_mode(mode);
}

}  // namespace zerbavo::voice_over
