#pragma once
// Progress over time: a student's letters rounds, the newest ones against the ones before them
// (accuracy and items per minute, per language), and which letters improved and fell back most
// between the newest sittings and the ones before. Reads only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/database/database.h"

namespace zerbavo::progress {

// How many rounds (or sittings, for the letters) each side of the comparison holds.
inline constexpr int WINDOW = 5;
// A letter is compared only with at least this many first answers on each side.
inline constexpr int LETTER_MINIMUM = 3;

struct Window {
    int rounds = 0;
    int accuracy = 0;         // truncated percentage of first-attempt answers in all items
    double per_minute = 0.0;  // items over the minutes played, rounded to one place
};

struct LanguageProgress {
    int language = 0;
    Window last;
    std::optional<Window> before;  // absent when there are no older rounds
};

struct StudentProgress {
    std::string student;  // "غير مسمى" for rounds without a name
    std::vector<LanguageProgress> languages;
};

// The letters rounds among `rows` (in id order), by student: the one who played last first.
std::vector<StudentProgress> letters_progress(std::span<const database::Acheivment> rows);

// "دقتك في آخر 5 جولات 80%، وكانت 62% في الخمس التي قبلها." and the speed sentence after it.
std::string progress_sentence(const LanguageProgress& progress);

struct LetterChange {
    std::string letter;
    int before = 0;  // percent right at the first answer
    int now = 0;
};

struct LetterChanges {
    std::vector<LetterChange> improved;   // most improved first, at most three
    std::vector<LetterChange> fell_back;  // most fallen first, at most three
};

// The letters of `language` in the newest WINDOW sittings against the WINDOW before them.
LetterChanges letter_changes(std::span<const database::LetterAnswer> newest_first,
                             std::int64_t language);

// The progress page: every student's letters rounds, then the letters per language; ends in one
// line break.
std::string progress_report(std::span<const database::Acheivment> rows,
                            std::span<const database::LetterAnswer> newest_first);
// The same, read from the store.
std::string progress_report(database::Session& session);

}  // namespace zerbavo::progress
