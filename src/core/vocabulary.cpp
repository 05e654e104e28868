/*
 * Looks up the codes and names of a round in the small tables of the header and gives back labels,
 * durations and name sets. The lookups by level or language go through find_code, and each public
 * function adds its own answer for a code that is missing. The lookups by challenge name go
 * through find_challenge, which searches a table built once from the exercise kinds and then kept
 * for the run.
 */
#include "core/vocabulary.h"

#include <algorithm>

#include "core/exercise.h"

namespace zerbavo::database {

namespace {

// The code stays 64 bits wide in the comparison, so 4294967297 matches nothing instead of
// shrinking to 1. The pointer leads into the table itself, and null means no entry.
template <typename Table>
auto find_code(const Table& table, std::int64_t code) -> const typename Table::value_type* {
    auto it = std::find_if(table.begin(), table.end(),
                           [code](const auto& entry) { return entry.first == code; });
    return it == table.end() ? nullptr : &*it;
}

// Searches the aliases alone: a canonical name is found only if its own set lists it, as
// LETTERS_ALIASES does.
const ChallengeAliases* find_challenge(std::string_view challenge_name) {
    for (const auto& challenge : CHALLENGE_NAME_ALIASES) {
        if (std::find(challenge.aliases.begin(), challenge.aliases.end(), challenge_name) !=
            challenge.aliases.end())
            return &challenge;
    }
    return nullptr;
}

}  // namespace

const std::vector<ChallengeAliases>& challenge_name_table() {
    // Built on the first call, so the header's CHALLENGE_NAME_ALIASES can bind to it during static
    // initialization. The entries are views: the names they point to must outlive the table.
    static const std::vector<ChallengeAliases> table = [] {
        std::vector<ChallengeAliases> challenges;
        for (const exercise::Kind& kind : exercise::kinds())
            if (kind.arena) challenges.push_back({kind.arena->title, kind.arena->stored_names});
        return challenges;
    }();
    return table;
}

std::set<std::string> challenge_name_aliases(std::string_view challenge_name) {
    const ChallengeAliases* challenge = find_challenge(challenge_name);
    if (challenge == nullptr) return {std::string(challenge_name)};
    return {challenge->aliases.begin(), challenge->aliases.end()};
}

std::string canonical_challenge_name(std::string_view challenge_name) {
    const ChallengeAliases* challenge = find_challenge(challenge_name);
    return std::string(challenge == nullptr ? challenge_name : challenge->canonical);
}

int level_duration(std::int64_t level) {
    const auto* entry = find_code(LEVEL_DURATIONS, level);
    // Level 7, for instance, lasts 180 seconds.
    return entry == nullptr ? LEVEL_DURATIONS.front().second : entry->second;
}

std::string level_label(std::int64_t level) {
    const auto* entry = find_code(LEVEL_LABELS, level);
    return entry == nullptr ? "المستوى " + std::to_string(level) : std::string(entry->second);
}

std::string level_column_label(std::int64_t level) {
    const auto* entry = find_code(LEVEL_LABELS, level);
    return entry == nullptr ? std::to_string(level) : std::string(entry->second);
}

std::string language_label(std::int64_t language) {
    const auto* entry = find_code(LANGUAGE_LABELS, language);
    return std::string(entry == nullptr ? LANGUAGE_LABELS.front().second : entry->second);
}

std::string duration_label(std::int64_t level) {
    const auto* entry = find_code(LEVEL_DURATION_LABELS, level);
    return entry == nullptr ? std::to_string(level_duration(level)) + " ثانية"
                            : std::string(entry->second);
}

int normalized_language(std::int64_t language) {
    // The cast loses nothing, since a code that was found equals an int of the table; 5 becomes 0.
    return find_code(LANGUAGE_LABELS, language) == nullptr ? LANGUAGE_LABELS.front().first
                                                           : static_cast<int>(language);
}

}  // namespace zerbavo::database
