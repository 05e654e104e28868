#pragma once
// What the whole run shares, built once by the entry and handed to the main window; pages reach
// it through their PageHost. Tests build their own, with the seams set in Options.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "adapters/screen_reader.h"
#include "adapters/sound.h"
#include "adapters/voice_output.h"
#include "core/app_update.h"
#include "core/clip_catalogue.h"
#include "core/clip_texts.h"
#include "core/database/database.h"
#include "core/paths.h"
#include "core/tutorials/lessons.h"
#include "core/voice_over.h"
#include "gui/components.h"
#include "platform/gui/keyboard.h"

namespace zerbavo::gui {

// Where the update check and the download look.
struct UpdateSource {
    std::string address = app_update::VERSION_INFO_URL;
    std::filesystem::path ca_bundle;  // empty: the system's trust store
};

// Seeds every draw: each from the system, or all with one value so that a run can be repeated.
class RandomSource {
public:
    explicit RandomSource(std::optional<std::uint32_t> fixed = std::nullopt) : fixed_(fixed) {}
    std::uint32_t seed() { return fixed_ ? *fixed_ : std::random_device{}(); }

private:
    std::optional<std::uint32_t> fixed_;
};

// Where the keyboard's layout and Caps Lock are read: the system's; a test gives one that does
// not depend on the machine it runs on.
using KeyboardReader = std::function<std::optional<platform::KeyboardState>()>;

class Services {
public:
    // What a test sets differently from the program.
    struct Options {
        Presenters presenters;
        std::optional<std::uint32_t> draw_seed;
        UpdateSource update_source;
        KeyboardReader keyboard_reader = platform::keyboard_state;
        // The player begun at start-up and the voice-over it follows; without them, new ones
        // (the player silent until set up).
        std::shared_ptr<voice_over::State> voice_over;
        std::shared_ptr<sound::Player> sound;
        // Where speech goes; none: speech is absent.
        screen_reader::Opener speech;
    };

    // Opens (and brings up to date) the results file under the locations' data folder.
    Services(paths::Locations locations, Options options);
    explicit Services(paths::Locations locations);
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    const paths::Locations locations;
    database::Session session;
    Presenters presenters;
    RandomSource random;
    UpdateSource update_source;
    // The curriculum walked by the guide, each unit where the guide left it.
    std::vector<tutorials::Unit> curriculum;
    // The name last typed into a start or new-record dialog this run (trimmed, never empty once
    // set); it pre-fills the next start dialog. Never stored on disk.
    std::string last_name;
    KeyboardReader keyboard_reader;
    // Which clips and speech the screen reader is left to say.
    const std::shared_ptr<voice_over::State> voice_over;
    const std::shared_ptr<sound::Player> sound;
    // Loaded after the results file is opened.
    screen_reader::Speech speech;
    // What the exercises, lessons and assessments voice through, for as long as the services
    // live.
    adapters::DeviceOutput output{*sound, speech, *voice_over};
    voice::Use output_in_use{output};
    // What each clip says, for the reader's braille display.
    clip_texts::Table clip_texts;
    // The clips the exercises voice, read once for the run.
    std::shared_ptr<const clips::Catalogue> clips;
};

}  // namespace zerbavo::gui
