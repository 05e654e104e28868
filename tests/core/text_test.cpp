/*
 * Pins down the text helpers on UTF-8 input: walking by code point, changing ASCII case and
 * handling the .wav ending of clip names. Each test compares results with literal values, and
 * broken or non-ASCII bytes have to come through unchanged.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zerbavo::text {
namespace {

TEST(Utf8Walk, StepsByCodePointAndMarksBrokenBytesAsOneStep) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::int32_t> values;
        std::vector<std::size_t> offsets;
    } cases[] = {
        {"empty", "", {}, {}},
        {"ASCII and Arabic", "a\u0628\u064E", {'a', 0x0628, 0x064E}, {0, 1, 3}},
        {"four bytes", "\U0001F600x", {0x1F600, 'x'}, {0, 4}},
        {"a truncated sequence at the end", "b\xD9", {'b', -1}, {0, 1}},
        {"a lone continuation byte", "\x80z", {-1, 'z'}, {0, 1}},
        {"an overlong encoding", "\xC0\x80", {-1, -1}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::int32_t> values;
        std::vector<std::size_t> offsets;
        std::string rebuilt;
        for (Utf8Walker walk(c.text); walk.next();) {
            // Any negative value stands for a broken byte, so it is folded to -1 before comparing.
            values.push_back(walk.value() < 0 ? -1 : walk.value());
            offsets.push_back(walk.offset());
            rebuilt += walk.bytes();
        }
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(rebuilt, c.text);  // every byte is stepped on once
        // Text is valid exactly when the walk met no broken byte, so the two functions check each
        // other.
        EXPECT_EQ(is_valid_utf8(c.text),
                  std::find(values.begin(), values.end(), -1) == values.end());
    }
}

TEST(AsciiCase, FoldsOnlyAsciiLettersAndLeavesUtf8Bytes) {
    const std::string arabic = "\u0628\u00C9";  // É is two bytes, neither an ASCII letter
    EXPECT_EQ(ascii_lower("HTTPS://Ab-" + arabic), "https://ab-" + arabic);
    EXPECT_EQ(ascii_upper("con.txt" + arabic), "CON.TXT" + arabic);
    EXPECT_TRUE(equals_ignoring_ascii_case("Content-Length:", "content-length:"));
    // é and É differ in case, but outside ASCII, so they count as different.
    EXPECT_FALSE(equals_ignoring_ascii_case("\u00E9", "\u00C9"));
    EXPECT_TRUE(starts_with_ignoring_ascii_case("HtTpS://host", "https://"));
    EXPECT_FALSE(starts_with_ignoring_ascii_case("http", "https://"));
}

// The stem loses its ending in lower case alone: A.WAV and x.wave stay whole.
TEST(ClipNames, OnlyAnExactLowerCaseWavIsTheExtension) {
    EXPECT_EQ(clip_stem("\u0628.wav"), "\u0628");
    EXPECT_EQ(clip_stem("center row.wav"), "center row");
    EXPECT_EQ(clip_stem("A.WAV"), "A.WAV");
    EXPECT_EQ(clip_stem("x.wave"), "x.wave");
    EXPECT_EQ(clip_file_name("\u0628"), "\u0628.wav");
    EXPECT_TRUE(is_clip_file_name("1.wav"));
    EXPECT_FALSE(is_clip_file_name("1.wav.bak"));
}

}  // namespace
}  // namespace zerbavo::text
