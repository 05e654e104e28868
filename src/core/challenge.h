#pragma once
// What a typing round asks: the pool of letters or words of one language, the random draw of the
// next item, and the voicing of the item and of the feedback on an answer. Nothing here knows the
// clock, the score or the window.

#include <array>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/database/vocabulary.h"

namespace zerbavo::challenge {

// Language code to the folder word of its content.
inline constexpr const auto& WORD_LANGUAGE_PATHS = database::LANGUAGE_FOLDERS;

// The chance behind every draw and every feedback pick: seeded from std::random_device by the
// program, fixed by a test.
using Generator = std::mt19937;

// Spoken after a right answer in a words round.
inline constexpr std::array<std::string_view, 4> praise_words{"رائع", "أحسنت", "عظيم", "صحيح"};
// Spoken after a wrong answer in a words round.
inline constexpr std::array<std::string_view, 3> error_words{"خطأ", "جواب خاطئ", "حاول مجددًا"};

// The words of a language's word file, in file order, duplicates kept. A missing file, one that
// cannot be read or one that is not valid UTF-8 gives no words. A byte-order mark stays on the
// first word.
std::vector<std::string> load_words(int language);

class Challenge {
public:
    explicit Challenge(int level, bool single_answer = true)
        : level(level), single(single_answer) {}
    virtual ~Challenge() = default;

    // Kept for the shape of the content objects; the round's real level lives in the round.
    int level;
    bool single;
};

// Letters are clips named after the letter: the letter x is the file x.wav.
class LettersChallenge : public Challenge {
public:
    // Reads both pools and draws the first letter. `random` must outlive the content.
    LettersChallenge(int level, int language, Generator& random);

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
    // A random right- or wrong-answer clip, the folder listed afresh; silence when it is empty.
    void correct(bool wait = false) const;
    void incorrect(bool wait = false) const;

    // Whole, case-sensitive comparison of `letter` + ".wav" with the pool entries.
    bool is_available(std::string_view letter) const;
    bool is_other_language_letter(std::string_view letter) const;

    int language;
    std::string path;                        // folder word of the letters asked
    std::vector<std::string> letters;        // file names, extension kept
    std::vector<std::string> other_letters;  // the other language's file names
    std::optional<std::string> character;    // current file name; absent when the pool is empty

private:
    void feedback(std::string_view folder, bool wait) const;

    Generator* random_;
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

    int language;
    std::vector<std::string> words;
    std::string word;  // the empty text when the list is empty

private:
    Generator* random_;
};

}  // namespace zerbavo::challenge
