/*
 * Fixes the names and labels shown for challenges, levels and languages, and what each lookup
 * returns for a value it does not know. Tables of cases drive the tests, with a trace that names
 * the failing one.
 */
#include "core/vocabulary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zerbavo::database {
namespace {

TEST(ChallengeVocabulary, NamesResolveThroughTheirAliasSet) {
    // Both spellings lead to the same set, so asking by either finds the same challenge. An
    // unknown name, even an empty one, is its own canonical name and its only alias.
    const std::set<std::string> letters{"تحدي الحروف", "تحدي الأحرف"};
    struct Case {
        std::string name;
        std::string canonical;
        std::set<std::string> aliases;
    } cases[] = {
        {"تحدي الأحرف", "تحدي الحروف", letters},
        {"تحدي الحروف", "تحدي الحروف", letters},
        {"تحدي الكلمات", "تحدي الكلمات", {"تحدي الكلمات"}},
        {"تحدي آخر", "تحدي آخر", {"تحدي آخر"}},
        {"", "", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canonical_challenge_name(c.name), c.canonical);
        EXPECT_EQ(challenge_name_aliases(c.name), c.aliases);
    }
}

// Level 4 shows the difference: it lasts 180 seconds like level 1, but its duration is labelled in
// seconds, not as three minutes, and its column holds the bare number.
TEST(ChallengeVocabulary, LevelLookupsFallBackEachTheirOwnWay) {
    struct Case {
        int level;
        int duration;
        std::string label, column_label, duration_label;
    } cases[] = {
        {1, 180, "المستوى المبتدئ", "المستوى المبتدئ", "3 دقائق"},
        {2, 120, "المستوى المتوسط", "المستوى المتوسط", "دقيقتان"},
        {3, 60, "مستوى المحترفين", "مستوى المحترفين", "دقيقة واحدة"},
        {4, 180, "المستوى 4", "4", "180 ثانية"},
        {0, 180, "المستوى 0", "0", "180 ثانية"},
        {-2, 180, "المستوى -2", "-2", "180 ثانية"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(level_duration(c.level), c.duration);
        EXPECT_EQ(level_label(c.level), c.label);
        EXPECT_EQ(level_column_label(c.level), c.column_label);
        EXPECT_EQ(duration_label(c.level), c.duration_label);
    }
}

// Values other than 0 and 1, negative ones too, become 0.
TEST(ChallengeVocabulary, UnknownLanguagesReadAsArabic) {
    struct Case {
        int language;
        std::string label;
        int normalized;
    } cases[] = {{0, "العربية", 0}, {1, "الإنجليزية", 1}, {2, "العربية", 0}, {-1, "العربية", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(language_label(c.language), c.label);
        EXPECT_EQ(normalized_language(c.language), c.normalized);
    }
}

TEST(ChallengeVocabulary, CanonicalNamesSortInTableOrder) {
    // Leaderboards sort canonical names as text; that must agree with the table order.
    EXPECT_LT(std::string(CHALLENGE_NAME_ALIASES[0].canonical),
              std::string(CHALLENGE_NAME_ALIASES[1].canonical));
}

}  // namespace
}  // namespace zerbavo::database
