/*
 * Reads ranked views of the stored achievement rows and turns raw names into comparable keys. The
 * readers that take filters build their query in filtered_achievements, so they agree on what an
 * absent filter means; the champions of each cell take none. Grouping to one row per student
 * happens inside the session's select calls, and challenge_row_from_record then attaches the
 * canonical name, level and normalized language where a ChampionRow is returned. Nothing is kept
 * between calls.
 */
#include "core/database/leaderboard.h"

#include "core/text.h"
#include "core/vocabulary.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <tuple>

namespace zerbavo::database {

namespace {

bool has_challenge(const std::optional<std::string>& challenge_name) {
    return challenge_name && !challenge_name->empty();
}

AcheivmentQuery filtered_achievements(const std::optional<std::string>& challenge_name,
                                      std::optional<int> level, std::optional<int> language) {
    AcheivmentQuery query{.is_achievement = true};
    if (has_challenge(challenge_name)) query.names = challenge_name_aliases(*challenge_name);
    // Level 0 means no level filter, while language 0 is a real code and goes into the query
    // unchanged.
    if (level && *level != 0) query.level = level;
    query.language = language;
    return query;
}

}  // namespace

// Tuples compare from left to right, so 10 correct with 40 scores beats 9 correct with 90. The id
// comes last and settles full ties in favour of the larger one.
SortKey best_record_sort_key(const Acheivment& record) {
    return {record.correct.value_or(0), record.scores.value_or(0), record.questions.value_or(0),
            record.id};
}

std::string trimmed_name(std::string_view name) {
    // Starting at the end means that a name which is empty or all white space leaves begin equal
    // to end, and so gives an empty result.
    auto begin = static_cast<int32_t>(name.size());
    for (text::Utf8Walker walk(name); walk.next();) {
        // A negative value is no code point; it counts as content and stops the trim, so broken
        // bytes stay in the name.
        if (walk.value() < 0 || !u_isUWhiteSpace(walk.value())) {
            begin = static_cast<int32_t>(walk.offset());
            break;
        }
    }
    // From the end, where the walk forwards cannot go.
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    int32_t end = static_cast<int32_t>(name.size());
    while (end > begin) {
        // U8_PREV moves its index back over a whole character, so it gets a copy, and end follows
        // only once that character proves to be white space.
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return std::string(name.substr(begin, end - begin));
}

std::string student_key(std::string_view name) {
    const std::string trimmed = trimmed_name(name);
    // Broken UTF-8 would fold to replacement characters and merge unrelated names; keep its
    // bytes behind a byte that valid UTF-8 never holds.
    if (!text::is_valid_utf8(trimmed)) return "\xff" + trimmed;
    std::string folded;
    icu::UnicodeString::fromUTF8(trimmed).foldCase(U_FOLD_CASE_DEFAULT).toUTF8String(folded);
    return folded;
}

std::vector<Acheivment> filtered_achievement_records(
    Session& session, const std::optional<std::string>& challenge_name, std::optional<int> level,
    std::optional<int> language) {
    return session.select(filtered_achievements(challenge_name, level, language));
}

ChampionRow challenge_row_from_record(const Acheivment& record) {
    return {record, canonical_challenge_name(record.name), record.level.value_or(0),
            normalized_language(record.language.value_or(0))};
}

std::vector<ChampionRow> get_best_students(Session& session,
                                           const std::optional<std::string>& challenge_name,
                                           std::optional<int> level, std::optional<int> language,
                                           std::size_t limit) {
    std::optional<std::int64_t> most;
    // No maximum is how every row is asked for, so a limit of 0 leaves it unset.
    if (limit != 0) most = static_cast<std::int64_t>(limit);
    std::vector<ChampionRow> rows;
    for (const auto& row :
         session.select_best_first(filtered_achievements(challenge_name, level, language),
                                   Session::BestPer::student_key, most))
        rows.push_back(challenge_row_from_record(row));
    return rows;
}

std::vector<ChampionRow> get_keyboard_champions(Session& session) {
    // Each row is the best of its own challenge, level and language, so its cell is its own.
    std::vector<ChampionRow> rows;
    for (const auto& row : session.select_champions())
        rows.push_back(challenge_row_from_record(row));
    // Names by code point: UTF-8 bytes compare in that order.
    std::sort(rows.begin(), rows.end(), [](const ChampionRow& a, const ChampionRow& b) {
        // Within one challenge, level 1 language 1 comes before level 2 language 0.
        return std::tie(a.challenge_name, a.level, a.language) <
               std::tie(b.challenge_name, b.level, b.language);
    });
    return rows;
}

std::vector<Acheivment> get_filtered_competitors(Session& session,
                                                 const std::optional<std::string>& challenge_name,
                                                 std::optional<int> level,
                                                 std::optional<int> language) {
    // Without a challenge the grouping is per row, so one student may appear several times.
    return session.select_best_first(
        filtered_achievements(challenge_name, level, language),
        has_challenge(challenge_name) ? Session::BestPer::trimmed_name : Session::BestPer::row);
}

}  // namespace zerbavo::database
