#pragma once
// The clips the exercises voice, read from the resource tree once: the letter clips of each
// language, the praise and error clips. What the tree holds is known here; whether a clip that is
// there can be decoded is asked of the sound player, handed in as `decodes`. Menu voice-overs
// are named by the command of their option.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zerbavo::clips {

class Catalogue {
public:
    using Probe = std::function<bool(std::string_view clip)>;

    // Lists the clip folders of the resource tree as they are now; `decodes` (absent: every
    // listed clip counts as playable) tells the clips the player cannot decode.
    static std::shared_ptr<const Catalogue> read(Probe decodes = {});

    // The file names ("ب.wav") of tutorials/characters/<folder>/, in the order the folder lists
    // them; `language` 1 is English, every other code Arabic.
    const std::vector<std::string>& letters(int language) const;
    // The letters of the other keyboard layout: typing one asks to switch.
    const std::vector<std::string>& other_letters(int language) const;
    static std::string_view letter_folder(int language);
    // The clip of a letter of `language`, by its file name or its stem.
    static std::string letter_clip(int language, std::string_view letter);
    // The right- and wrong-answer clips of the rounds.
    const std::vector<std::string>& praise() const { return praise_; }
    const std::vector<std::string>& errors() const { return errors_; }

    // Whether `clip` can be heard: listed here (any other clip is only asked of the player) and
    // decoded by the player.
    bool playable(std::string_view clip) const;

    // The voice-over clip of a menu option, by the option's command; empty for a command with
    // none. The files keep the names they were made with.
    static std::string menu_clip(std::string_view menu, std::string_view command);
    static std::string_view menu_clip_name(std::string_view menu, std::string_view command);

    // A folder listing's clip file names: names ending in exactly ".wav", folder order; nothing
    // when the folder cannot be read to its end.
    static std::vector<std::string> list(std::string_view folder);

private:
    Catalogue() = default;

    std::vector<std::string> arabic_;
    std::vector<std::string> english_;
    std::vector<std::string> praise_;
    std::vector<std::string> errors_;
    std::vector<std::string> listed_;  // resource paths of everything above, sorted
    Probe decodes_;
};

}  // namespace zerbavo::clips
