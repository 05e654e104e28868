#pragma once
// The values that identify a round (challenge, level, language), their Arabic labels, the level
// durations, and the alias sets that tie stored challenge names to the names the user sees.
// Every table is in display order: loops and lists built from them keep that order.

#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zerbavo::database {

inline constexpr std::string_view LETTERS_CHALLENGE = "تحدي الحروف";
inline constexpr std::string_view WORDS_CHALLENGE = "تحدي الكلمات";
// The name the letters page stores its rounds under.
inline constexpr std::string_view LETTERS_RECORD_NAME = "تحدي الأحرف";

// The student name of a round played without a name.
inline constexpr std::string_view UNNAMED_STUDENT = "غير مسمى";
// Shown for a holder whose stored name is null or empty.
inline constexpr std::string_view UNDOCUMENTED_HOLDER = "غير موثق";
inline constexpr std::string_view NONE_LABEL = "لا يوجد";

inline constexpr std::array<int, 3> LEVELS{1, 2, 3};
inline constexpr std::array<int, 2> LANGUAGES{0, 1};

inline constexpr std::array<std::pair<int, std::string_view>, 3> LEVEL_LABELS{{
    {1, "المستوى المبتدئ"},
    {2, "المستوى المتوسط"},
    {3, "مستوى المحترفين"},
}};
inline constexpr std::array<std::pair<int, int>, 3> LEVEL_DURATIONS{{{1, 180}, {2, 120}, {3, 60}}};
inline constexpr std::array<std::pair<int, std::string_view>, 3> LEVEL_DURATION_LABELS{{
    {1, "3 دقائق"},
    {2, "دقيقتان"},
    {3, "دقيقة واحدة"},
}};
// The start dialog's own level choices, in its order; not built from the tables above (level 2
// says "دقيقتين" there).
inline constexpr std::array<std::pair<int, std::string_view>, 3> LEVEL_CHOICE_LABELS{{
    {1, "المستوى المبتدئ (3 دقائق)"},
    {2, "المستوى المتوسط (دقيقتين)"},
    {3, "مستوى المحترفين (دقيقة)"},
}};
inline constexpr std::array<std::pair<int, std::string_view>, 2> LANGUAGE_LABELS{{
    {0, "العربية"},
    {1, "الإنجليزية"},
}};
// The content folder of each language.
inline constexpr std::array<std::pair<int, std::string_view>, 2> LANGUAGE_FOLDERS{{
    {0, "arabic"},
    {1, "english"},
}};

struct ChallengeAliases {
    std::string_view canonical;
    std::span<const std::string_view> aliases;
};
inline constexpr std::string_view LETTERS_ALIASES[] = {LETTERS_CHALLENGE, LETTERS_RECORD_NAME};
inline constexpr std::string_view WORDS_ALIASES[] = {WORDS_CHALLENGE};
// The challenges of the arena in the order of its menu, from their rows in the table of
// exercise kinds (core/exercise.cpp).
const std::vector<ChallengeAliases>& challenge_name_table();
inline const std::vector<ChallengeAliases>& CHALLENGE_NAME_ALIASES = challenge_name_table();

// The alias set that holds `challenge_name` (canonical or stored); a name in no set gives a set
// of that name alone.
std::set<std::string> challenge_name_aliases(std::string_view challenge_name);
// The canonical name whose set holds `challenge_name`; other names come back unchanged.
std::string canonical_challenge_name(std::string_view challenge_name);

// Seconds; a level outside the table lasts as long as level 1.
int level_duration(std::int64_t level);

// Label lookups, one per use, each with its own fallback for a code outside the table.
// Round page, round summary, champions filter: "المستوى {level}".
std::string level_label(std::int64_t level);
// Champions list column: the bare level number.
std::string level_column_label(std::int64_t level);
// Everywhere: Arabic.
std::string language_label(std::int64_t language);
// Round page, round summary: "{level_duration} ثانية".
std::string duration_label(std::int64_t level);

// Where rows are grouped or shown by language, a code other than 0 or 1 counts as Arabic.
// Selections by language compare the stored code exactly and do not use this.
int normalized_language(std::int64_t language);

}  // namespace zerbavo::database
