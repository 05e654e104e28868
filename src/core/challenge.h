#pragma once
// What a typing round asks: the pool of letters or words of one language, the random draw of the
// next item, and the voicing of the item and of the feedback on an answer. Nothing here knows the
// clock, the score or the window.

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/clip_catalogue.h"
#include "core/exercise.h"
#include "core/vocabulary.h"

namespace zerbavo::challenge {

// Language code to the folder word of its content.
inline constexpr const auto& WORD_LANGUAGE_PATHS = database::LANGUAGE_FOLDERS;

// The chance behind every draw and every feedback pick: seeded from std::random_device by the
// program, fixed by a test.
using Generator = exercise::Generator;

// Spoken after a right answer in a words round.
inline constexpr std::array<std::string_view, 4> praise_words{"رائع", "أحسنت", "عظيم", "صحيح"};
// Spoken after a wrong answer in a words round.
inline constexpr std::array<std::string_view, 3> error_words{"خطأ", "جواب خاطئ", "حاول مجددًا"};

// The words of a language's word file, in file order, duplicates kept. A missing file, one that
// cannot be read or one that is not valid UTF-8 gives no words. A byte-order mark stays on the
// first word.
std::vector<std::string> load_words(int language);

class Challenge : public exercise::Content {
public:
    explicit Challenge(int level, bool single_answer = true)
        : level(level), single(single_answer) {}

    // Kept for the shape of the content objects; the round's real level lives in the round.
    int level;
    bool single;
};

// Letters are clips named after the letter: the letter x is the file x.wav.
class LettersChallenge : public Challenge {
public:
    // Reads both pools and draws the first letter. `random` must outlive the content. Without
    // a catalogue the tree is read now.
    LettersChallenge(int level, int language, Generator& random,
                     std::shared_ptr<const clips::Catalogue> clips = {});

    // The clip file names of tutorials/characters/<language>/ ("arabic" or "english"), in the
    // order the folder lists them; only names ending in exactly ".wav".
    static std::vector<std::string> load_letters(std::string_view language);
    // The clip file names of tutorials/challenges/<feedback>/ ("true" or "false").
    static std::vector<std::string> feedback_sounds(std::string_view feedback);

    // Draws a letter other than the current one (unless the pool holds one distinct letter) and
    // makes it current; absent for an empty pool.
    std::optional<std::string> next();

    // The current letter's clip: queued behind the clip now playing with `wait`, else at once;
    // the letter is spoken through the screen reader when its clip cannot be heard.
    void play(bool wait = false) const;
    // A random right- or wrong-answer clip of the catalogue; silence when there is none.
    void correct(bool wait = false) const;
    void incorrect(bool wait = false) const;

    // Whole, case-sensitive comparison of `letter` + ".wav" with the pool entries.
    bool is_available(std::string_view letter) const;
    bool is_other_language_letter(std::string_view letter) const;

    // As an exercise's content: the letter is its clip, said when the clip cannot be heard;
    // a right answer draws the next letter, then the praise and the letter are heard.
    bool has_item() const override { return character.has_value(); }
    std::string item() const override;
    const std::vector<std::string>* pool() const override { return &letters; }
    const std::vector<std::string>* other_pool() const override { return &other_letters; }
    std::vector<exercise::Cue> ask(bool queued) const override;
    std::vector<exercise::Cue> on_right() override;
    std::vector<exercise::Cue> on_wrong() override;

    int language;
    std::string path;                        // folder word of the letters asked
    std::vector<std::string> letters;        // file names, extension kept
    std::vector<std::string> other_letters;  // the other language's file names
    std::optional<std::string> character;    // current file name; absent when the pool is empty

protected:
    std::vector<exercise::Cue> feedback(const std::vector<std::string>& clips,
                                        std::string_view folder, bool queued) const;
    std::vector<exercise::Cue> praise(bool queued = false) const;
    std::vector<exercise::Cue> error(bool queued = false) const;

    Generator* random_;
    std::shared_ptr<const clips::Catalogue> clips_;
};

// The hard-letters drill's letters: the pool of one language, each next letter drawn by how
// often it went wrong (letter_practice::next_letter), this sitting's answers the newest. A wrong
// answer has the letter heard again.
class DrillLetters : public LettersChallenge {
public:
    explicit DrillLetters(const exercise::Setup& setup);

    // The pool's letters, without ".wav".
    const std::vector<std::string>& stems() const { return stems_; }
    std::vector<exercise::Cue> on_right() override;
    std::vector<exercise::Cue> on_wrong() override;

private:
    void draw();

    std::vector<std::string> stems_;
    std::vector<database::LetterAnswer> history_;
    const letter_practice::AnswerLog* log_;
};

class WordsChallenge : public Challenge {
public:
    // Loads the words and draws the first one. `random` must outlive the content.
    WordsChallenge(int level, int language, Generator& random);

    // Draws a word other than the current one (unless the list holds one distinct word) and
    // makes it current; the empty text for an empty list.
    const std::string& next();

    // Speaks the current word as stored, diacritics included.
    void play() const;
    // Speak a random praise or error word; `wait` has no effect on speech.
    void correct(bool wait = false) const;
    void incorrect(bool wait = false) const;

    bool has_item() const override { return !word.empty(); }
    std::string item() const override { return word; }
    std::vector<exercise::Cue> ask(bool queued) const override;
    std::vector<exercise::Cue> on_right() override;
    std::vector<exercise::Cue> on_wrong() override;

    int language;
    std::vector<std::string> words;
    std::string word;  // the empty text when the list is empty

private:
    std::vector<exercise::Cue> praise() const;
    std::vector<exercise::Cue> error() const;

    Generator* random_;
};

}  // namespace zerbavo::challenge
