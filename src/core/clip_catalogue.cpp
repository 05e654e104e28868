/*
 * Lists the letter, praise and error clips of the resource tree and answers which clips can be
 * heard and which clip voices a menu option. read() builds the whole catalogue in one go and hands
 * it out as const, so its lists stay as they were at that moment. playable() checks a path against
 * the sorted list of those clips before asking the decoder probe. The menu lookups are static and
 * need no catalogue: they use a fixed table and then the exercise kinds.
 */
#include "core/clip_catalogue.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "core/exercise.h"
#include "core/paths.h"
#include "core/text.h"

namespace zerbavo::clips {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view LETTERS = "tutorials\\characters\\";
constexpr std::string_view PRAISE = "tutorials\\challenges\\true\\";
constexpr std::string_view ERRORS = "tutorials\\challenges\\false\\";

struct MenuVoice {
    std::string_view menu;
    std::string_view command;
    std::string_view clip;  // file stem under sounds/menus/<menu>/
};
// The voice-overs were recorded in the menus' first order; a new option gets a clip of its own
// name here (a challenge of the arena or a drill, in its row), and no other option's clip changes.
constexpr std::array MENU_VOICES{
    MenuVoice{"home", "tutorial", "0"},
    MenuVoice{"home", "challenges", "1"},
    MenuVoice{"home", "stats", "2"},
    MenuVoice{"home", "exit", "3"},
    MenuVoice{"challenges", "back", "3"},
    MenuVoice{"tutorials", "interractive", "0"},
    MenuVoice{"tutorials", "explorer", "1"},
    MenuVoice{"tutorials", "back", "2"},
};

// The listed paths use backslashes, so a clip given as "a/b.wav" has to become "a\b.wav" before it
// can match one.
std::string slashes_as_stored(std::string_view clip) {
    std::string path(clip);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

void add_listed(std::vector<std::string>& listed, std::string_view folder,
                const std::vector<std::string>& names) {
    for (const auto& name : names) listed.push_back(std::string(folder) + name);
}

}  // namespace

std::vector<std::string> Catalogue::list(std::string_view folder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(paths::resource_path(folder), error);
    if (error) return names;
    // A failed increment also turns the iterator into the end, so the loop stops either way and
    // only error tells a failure from a finished listing.
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        // Kept apart from error, so that one entry whose type cannot be read does not empty the
        // whole list.
        std::error_code ignored;
        if (it->is_directory(ignored)) continue;
        const fs::path name = it->path().filename();
        if (name.extension() == text::CLIP_EXTENSION) names.push_back(paths::to_utf8(name));
    }
    // A folder that fails half way is as good as unreadable: no partial pool.
    if (error) names.clear();
    return names;
}

std::shared_ptr<const Catalogue> Catalogue::read(Probe decodes) {
    // The constructor is private, which std::make_shared could not reach, hence the plain new.
    std::shared_ptr<Catalogue> catalogue(new Catalogue);
    catalogue->arabic_ = list(std::string(LETTERS) + "arabic");
    catalogue->english_ = list(std::string(LETTERS) + "english");
    catalogue->praise_ = list(PRAISE);
    catalogue->errors_ = list(ERRORS);
    auto& listed = catalogue->listed_;
    add_listed(listed, std::string(LETTERS) + "arabic\\", catalogue->arabic_);
    add_listed(listed, std::string(LETTERS) + "english\\", catalogue->english_);
    add_listed(listed, PRAISE, catalogue->praise_);
    add_listed(listed, ERRORS, catalogue->errors_);
    // playable() searches this list with std::binary_search, which needs it sorted by the same
    // string order.
    std::sort(listed.begin(), listed.end());
    catalogue->decodes_ = std::move(decodes);
    return catalogue;
}

const std::vector<std::string>& Catalogue::letters(int language) const {
    return language == 1 ? english_ : arabic_;
}

const std::vector<std::string>& Catalogue::other_letters(int language) const {
    return language == 1 ? arabic_ : english_;
}

std::string_view Catalogue::letter_folder(int language) {
    return language == 1 ? "english" : "arabic";
}

std::string Catalogue::letter_clip(int language, std::string_view letter) {
    // Taking the stem first lets "x" and "x.wav" both end as "x.wav", without a doubled extension.
    return std::string(LETTERS) + std::string(letter_folder(language)) + "\\" +
           text::clip_file_name(text::clip_stem(letter));
}

bool Catalogue::playable(std::string_view clip) const {
    const std::string path = slashes_as_stored(clip);
    if (!std::binary_search(listed_.begin(), listed_.end(), path)) {
        // Not one of the folders read here: the player alone knows.
        const bool ours =
            path.starts_with(LETTERS) || path.starts_with(PRAISE) || path.starts_with(ERRORS);
        // A path under one of the folders listed here that is not in the list was absent when the
        // catalogue was read, so the decoder is not asked. Paths elsewhere go on to the decoder.
        if (ours) return false;
    }
    return !decodes_ || decodes_(clip);
}

std::string_view Catalogue::menu_clip_name(std::string_view menu, std::string_view command) {
    // The fixed rows win over the exercise kinds. For example "challenges" with "back" stops here
    // with "3", which menu_clip turns into sounds\menus\challenges\3.wav.
    for (const MenuVoice& voice : MENU_VOICES)
        if (voice.menu == menu && voice.command == command) return voice.clip;
    if (menu == "challenges")
        for (const exercise::Kind& kind : exercise::kinds()) {
            if (kind.arena && kind.arena->command == command) return kind.arena->voice_over;
            if (kind.drill && kind.drill->command == command) return kind.drill->voice_over;
        }
    return {};
}

std::string Catalogue::menu_clip(std::string_view menu, std::string_view command) {
    const std::string_view name = menu_clip_name(menu, command);
    if (name.empty()) return {};
    return "sounds\\menus\\" + std::string(menu) + "\\" + text::clip_file_name(name);
}

}  // namespace zerbavo::clips
