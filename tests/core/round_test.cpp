#include "core/round.h"

#include <gtest/gtest.h>

#include <string>

namespace zerbavo {
namespace {
using round::Comparison;

struct JudgeCase {
    const char* what;
    std::string expected;
    std::string typed;
    Comparison how;
    bool right;
};

TEST(RoundJudging, ComparesAsTheRoundsDo) {
    const std::string kataba = "\u0643\u064E\u062A\u064E\u0628\u064E";  // with three fathas
    const JudgeCase cases[] = {
        {"same letter", "\u0628", "\u0628", Comparison::exact, true},
        {"other letter", "\u0628", "\u062A", Comparison::exact, false},
        {"case counts", "a", "A", Comparison::exact, false},
        {"letters keep their marks", "\u0628\u064E", "\u0628", Comparison::exact, false},
        {"nothing typed", "\u0628", "", Comparison::exact, false},
        {"short vowels are not typed", kataba, "\u0643\u062A\u0628", Comparison::ignoring_marks,
         true},
        {"damma and kasra too", "\u0628\u064F\u0631\u0650", "\u0628\u0631",
         Comparison::ignoring_marks, true},
        {"a typed vowel is wrong", kataba, "\u0643\u064E\u062A\u0628", Comparison::ignoring_marks,
         false},
        {"shadda must be typed", "\u0645\u0651\u064E", "\u0645", Comparison::ignoring_marks, false},
        {"shadda typed", "\u0645\u0651\u064E", "\u0645\u0651", Comparison::ignoring_marks, true},
        {"tanween must be typed", "\u0643\u062A\u0627\u0628\u064B", "\u0643\u062A\u0627\u0628",
         Comparison::ignoring_marks, false},
        {"sukun must be typed", "\u0645\u0652", "\u0645", Comparison::ignoring_marks, false},
        {"a leading blank is wrong", "word", " word", Comparison::ignoring_marks, false},
        {"a trailing blank is wrong", "word", "word ", Comparison::ignoring_marks, false},
    };
    for (const JudgeCase& c : cases)
        EXPECT_EQ(round::matches(c.expected, c.typed, c.how), c.right) << c.what;
}

TEST(RoundJudging, TypedFormDropsOnlyTheShortVowels) {
    EXPECT_EQ(round::typed_form("\u0643\u064E\u062A\u064F\u0628\u0650", Comparison::ignoring_marks),
              "\u0643\u062A\u0628");
    EXPECT_EQ(round::typed_form("\u0634\u064E\u062F\u0651", Comparison::ignoring_marks),
              "\u0634\u062F\u0651");
    EXPECT_EQ(round::typed_form("\u064E", Comparison::ignoring_marks), "");
    EXPECT_EQ(round::typed_form("\u0628\u064E", Comparison::exact), "\u0628\u064E");
    // A broken sequence stays byte for byte; the vowel after it still goes.
    const std::string broken = std::string("\xD9") + "x\u064E";
    EXPECT_EQ(round::typed_form(broken, Comparison::ignoring_marks), "\xD9x");
}

}  // namespace
}  // namespace zerbavo
