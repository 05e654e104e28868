/*
 * Draws the letters and words a typing round asks and builds the cues that voice them and the
 * feedback on an answer. Letter pools come from the clip catalogue, words from a text file in the
 * resource tree. Construction draws the first item if there is one; after that on_right moves to a
 * new item and on_wrong keeps the current one. Draws are even, except in DrillLetters, which
 * leaves the choice to letter_practice::next_letter. Item draws and feedback picks share one
 * generator, so their order affects the results.
 */
#include "core/challenge.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <unicode/uchar.h>

#include "core/paths.h"
#include "core/text.h"
#include "core/voicing.h"

namespace zerbavo::challenge {
namespace fs = std::filesystem;

namespace {

// Both ends of the distribution are included, so size 4 gives 0 to 3. The size must not be zero:
// size - 1 would wrap round to the largest size_t, so callers rule out empty lists first.
std::size_t pick_index(Generator& random, std::size_t size) {
    return std::uniform_int_distribution<std::size_t>{0, size - 1}(random);
}

// A draw from a non-empty pool that differs from `current` whenever the pool allows it.
const std::string& draw(Generator& random, const std::vector<std::string>& pool,
                        const std::string* current) {
    // Without this check a pool such as {"a", "a"} with "a" current would loop forever below,
    // since no draw could differ. Comparing values rather than positions is what catches the
    // duplicates.
    const bool one_distinct = std::all_of(
        pool.begin(), pool.end(), [&](const std::string& entry) { return entry == pool.front(); });
    const std::string* pick = &pool[pick_index(random, pool.size())];
    // Redraws until the value differs: with "a" current in {"a", "a", "b"}, only "b" can come out.
    while (!one_distinct && current && *pick == *current)
        pick = &pool[pick_index(random, pool.size())];
    return *pick;
}

std::string_view folder_word(int language) {
    for (const auto& [code, word] : WORD_LANGUAGE_PATHS) {
        if (code == language) return word;
    }
    // An unknown language code falls back to the first folder listed instead of failing.
    return WORD_LANGUAGE_PATHS.front().second;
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
        // One invalid sequence discards the words already found too, so a damaged file never gives
        // a partial list.
        if (c < 0) return {};
        if (u_isUWhiteSpace(c)) {
            // With "ab cd" the space at offset 2 closes the word that began at 0, two bytes long.
            // A further space finds word_start unset and adds no empty word.
            if (word_start != none)
                words.emplace_back(text, word_start, walk.offset() - word_start);
            word_start = none;
        } else if (word_start == none) {
            word_start = walk.offset();
        }
    }
    // The last word may have no white space behind it to close it: in "ab cd" it starts at 3 and
    // takes the remaining 5 - 3 = 2 bytes.
    if (word_start != none) words.emplace_back(text, word_start, text.size() - word_start);
    return words;
}

}  // namespace

std::vector<std::string> load_words(int language) {
    const fs::path file =
        paths::resource_path({"tutorials", "words", folder_word(language), "words.txt"});
    const std::optional<std::string> text = read_file(file);
    if (!text) return {};
    return split_words(*text);
}

LettersChallenge::LettersChallenge(int level, int language, Generator& random,
                                   std::shared_ptr<const clips::Catalogue> clips)
    : Challenge(level),
      language(language),
      random_(&random),
      clips_(clips ? std::move(clips) : clips::load()) {
    path = clips::Catalogue::letter_folder(language);
    letters = clips_->letters(language);
    other_letters = clips_->other_letters(language);
    next();
}

std::vector<std::string> LettersChallenge::load_letters(std::string_view language) {
    return clips::Catalogue::list("tutorials/characters/" + std::string(language));
}

std::vector<std::string> LettersChallenge::feedback_sounds(std::string_view feedback) {
    return clips::Catalogue::list("tutorials/challenges/" + std::string(feedback));
}

std::optional<std::string> LettersChallenge::next() {
    if (letters.empty()) {
        character.reset();
    } else {
        // Without a current letter there is nothing to avoid, so the first draw may give any
        // entry.
        character = draw(*random_, letters, character ? &*character : nullptr);
    }
    return character;
}

std::string LettersChallenge::item() const {
    return character ? std::string(text::clip_stem(*character)) : std::string();
}

std::vector<exercise::Cue> LettersChallenge::ask(bool queued) const {
    if (!character) return {};
    return {exercise::Cue{.clip = clips::Catalogue::letter_clip(language, *character),
                          .text = item(),
                          .queued = queued,
                          .asks = true}};
}

// The letter is drawn before the praise, so swapping the two would change both picks under a fixed
// seed. The new letter is queued, to be heard behind the praise.
std::vector<exercise::Cue> LettersChallenge::on_right() {
    next();
    auto cues = praise();
    for (auto& cue : ask(true)) cues.push_back(std::move(cue));
    return cues;
}

std::vector<exercise::Cue> LettersChallenge::on_wrong() { return error(); }

void LettersChallenge::play(bool wait) const { exercise::voice(ask(wait), clips_.get()); }

void LettersChallenge::correct(bool wait) const { exercise::voice(praise(wait)); }
void LettersChallenge::incorrect(bool wait) const { exercise::voice(error(wait)); }

std::vector<exercise::Cue> LettersChallenge::praise(bool queued) const {
    return feedback(clips_->praise(), "true", queued);
}
std::vector<exercise::Cue> LettersChallenge::error(bool queued) const {
    return feedback(clips_->errors(), "false", queued);
}

std::vector<exercise::Cue> LettersChallenge::feedback(const std::vector<std::string>& clips,
                                                      std::string_view folder,
                                                      bool queued) const {
    // No clips means no cue, and returning here also keeps pick_index from being given a size of
    // zero.
    if (clips.empty()) return {};
    return {exercise::Cue{.clip = "tutorials\\challenges\\" + std::string(folder) + "\\" +
                                  clips[pick_index(*random_, clips.size())],
                          .queued = queued}};
}

bool LettersChallenge::is_available(std::string_view letter) const {
    return exercise::in_pool(letters, letter);
}

bool LettersChallenge::is_other_language_letter(std::string_view letter) const {
    return exercise::in_pool(other_letters, letter);
}

DrillLetters::DrillLetters(const exercise::Setup& setup)
    : LettersChallenge(1, setup.language, *setup.random, setup.clips),
      history_(setup.history),
      log_(setup.log) {
    for (const auto& file : letters) stems_.emplace_back(text::clip_stem(file));
    // The base constructor has already made an even draw. Clearing it keeps that letter from being
    // passed to next_letter as the current one.
    character.reset();
    draw();
}

void DrillLetters::draw() {
    if (stems_.empty()) return;
    // What was answered in this drill counts first: it is the newest of all.
    std::vector<database::LetterAnswer> recent;
    // Reversed, because the log's newest answer is its last: a log of A, B before a history of H1,
    // H2 gives B, A, H1, H2. Without a log the history stands alone.
    if (log_) recent.assign(log_->answers().rbegin(), log_->answers().rend());
    recent.insert(recent.end(), history_.begin(), history_.end());
    // item() still gives the old letter's stem here, or the empty text on the first draw. The
    // chosen stem becomes a file name again because character is kept in that form.
    character = text::clip_file_name(
        letter_practice::next_letter(stems_, recent, item(), *random_));
}

std::vector<exercise::Cue> DrillLetters::on_right() {
    // The praise is picked before the next letter is drawn.
    auto cues = praise();
    draw();
    for (auto& cue : ask(true)) cues.push_back(std::move(cue));
    return cues;
}

// Nothing is drawn here, so the cue queued behind the error clip asks the same letter.
std::vector<exercise::Cue> DrillLetters::on_wrong() {
    auto cues = error();
    for (auto& cue : ask(true)) cues.push_back(std::move(cue));
    return cues;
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

std::vector<exercise::Cue> WordsChallenge::ask(bool) const {
    if (word.empty()) return {};
    return {exercise::Cue{.text = word, .asks = true}};
}

std::vector<exercise::Cue> WordsChallenge::praise() const {
    return {exercise::Cue{.text = std::string(praise_words[pick_index(*random_, praise_words.size())])}};
}

std::vector<exercise::Cue> WordsChallenge::error() const {
    return {exercise::Cue{.text = std::string(error_words[pick_index(*random_, error_words.size())])}};
}

std::vector<exercise::Cue> WordsChallenge::on_right() {
    next();
    auto cues = praise();
    for (auto& cue : ask(true)) cues.push_back(std::move(cue));
    return cues;
}

std::vector<exercise::Cue> WordsChallenge::on_wrong() { return error(); }

void WordsChallenge::play() const { exercise::voice(ask(false)); }

void WordsChallenge::correct(bool /*wait*/) const { exercise::voice(praise()); }

void WordsChallenge::incorrect(bool /*wait*/) const { exercise::voice(error()); }

}  // namespace zerbavo::challenge
