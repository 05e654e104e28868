#include "core/challenge.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <unicode/uchar.h>

#include "core/paths.h"
#include "core/screen_reader.h"
#include "core/sound.h"
#include "core/text.h"

namespace zerbavo::challenge {
namespace fs = std::filesystem;

namespace {

std::size_t pick_index(Generator& random, std::size_t size) {
    return std::uniform_int_distribution<std::size_t>{0, size - 1}(random);
}

// A draw from a non-empty pool that differs from `current` whenever the pool allows it.
const std::string& draw(Generator& random, const std::vector<std::string>& pool,
                        const std::string* current) {
    const bool one_distinct = std::all_of(
        pool.begin(), pool.end(), [&](const std::string& entry) { return entry == pool.front(); });
    const std::string* pick = &pool[pick_index(random, pool.size())];
    while (!one_distinct && current && *pick == *current)
        pick = &pool[pick_index(random, pool.size())];
    return *pick;
}

std::string_view folder_word(int language) {
    for (const auto& [code, word] : WORD_LANGUAGE_PATHS) {
        if (code == language) return word;
    }
    return WORD_LANGUAGE_PATHS.front().second;
}

std::vector<std::string> list_clips(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return names;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        std::error_code ignored;
        if (it->is_directory(ignored)) continue;
        const fs::path name = it->path().filename();
        if (name.extension() == text::CLIP_EXTENSION) names.push_back(paths::to_utf8(name));
    }
    // A folder that fails half way is as good as unreadable: no partial pool.
    if (error) names.clear();
    return names;
}

std::optional<std::string> read_file(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

// Splits at runs of Unicode white space; nothing when the text is not valid UTF-8.
std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    constexpr std::size_t none = std::string::npos;
    std::size_t word_start = none;
    for (text::Utf8Walker walk(text); walk.next();) {
        const std::int32_t c = walk.value();
        if (c < 0) return {};
        if (u_isUWhiteSpace(c)) {
            if (word_start != none)
                words.emplace_back(text, word_start, walk.offset() - word_start);
            word_start = none;
        } else if (word_start == none) {
            word_start = walk.offset();
        }
    }
    if (word_start != none) words.emplace_back(text, word_start, text.size() - word_start);
    return words;
}

bool contains_clip(const std::vector<std::string>& pool, std::string_view letter) {
    if (letter.empty()) return false;
    return std::find(pool.begin(), pool.end(), text::clip_file_name(letter)) != pool.end();
}

void voice(const std::string& clip, bool wait) {
    if (wait) {
        sound::play_wait(clip);
    } else {
        sound::play(clip);
    }
}

}  // namespace

std::vector<std::string> load_words(int language) {
    const fs::path file =
        paths::resource_path({"tutorials", "words", folder_word(language), "words.txt"});
    const std::optional<std::string> text = read_file(file);
    if (!text) return {};
    return split_words(*text);
}

LettersChallenge::LettersChallenge(int level, int language, Generator& random)
    : Challenge(level), language(language), random_(&random) {
    const bool english = language == 1;
    path = english ? "english" : "arabic";
    letters = load_letters(path);
    other_letters = load_letters(english ? "arabic" : "english");
    next();
}

std::vector<std::string> LettersChallenge::load_letters(std::string_view language) {
    return list_clips(paths::resource_path({"tutorials", "characters", language}));
}

std::vector<std::string> LettersChallenge::feedback_sounds(std::string_view feedback) {
    return list_clips(paths::resource_path({"tutorials", "challenges", feedback}));
}

std::optional<std::string> LettersChallenge::next() {
    if (letters.empty()) {
        character.reset();
    } else {
        character = draw(*random_, letters, character ? &*character : nullptr);
    }
    return character;
}

void LettersChallenge::play(bool wait) const {
    if (!character) return;
    const std::string clip = "tutorials\\characters\\" + path + "\\" + *character;
    const bool heard = wait ? sound::playable(clip) && sound::play_wait(clip) : sound::play(clip);
    if (heard) return;
    // A letter whose clip is missing or broken is spoken, so no question is ever silent; it
    // still takes the place of whatever was queued before it.
    sound::stop_waiting();
    screen_reader::speak(text::clip_stem(*character));
}

void LettersChallenge::correct(bool wait) const { feedback("true", wait); }
void LettersChallenge::incorrect(bool wait) const { feedback("false", wait); }

void LettersChallenge::feedback(std::string_view folder, bool wait) const {
    const std::vector<std::string> clips = feedback_sounds(folder);
    if (clips.empty()) return;
    voice("tutorials\\challenges\\" + std::string(folder) + "\\" +
              clips[pick_index(*random_, clips.size())],
          wait);
}

bool LettersChallenge::is_available(std::string_view letter) const {
    return contains_clip(letters, letter);
}

bool LettersChallenge::is_other_language_letter(std::string_view letter) const {
    return contains_clip(other_letters, letter);
}

WordsChallenge::WordsChallenge(int level, int language, Generator& random)
    : Challenge(level), language(language), words(load_words(language)), random_(&random) {
    next();
}

const std::string& WordsChallenge::next() {
    if (words.empty()) {
        word.clear();
    } else {
        // No word is empty, so an empty one means there is no current word yet.
        word = draw(*random_, words, word.empty() ? nullptr : &word);
    }
    return word;
}

void WordsChallenge::play() const { screen_reader::speak(word); }

void WordsChallenge::correct(bool /*wait*/) const {
    screen_reader::speak(praise_words[pick_index(*random_, praise_words.size())]);
}

void WordsChallenge::incorrect(bool /*wait*/) const {
    screen_reader::speak(error_words[pick_index(*random_, error_words.size())]);
}

}  // namespace zerbavo::challenge
