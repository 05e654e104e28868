/*
 * Tables of inputs pin down how an update is judged: which version counts as newer, which JSON
 * documents are accepted, and what file name a download address leads to. Parsing returns a
 * version, an address, an optional digest and a flag for whether that version is newer than the
 * running one; refusals arrive as UpdateError, whose exact text is compared. Several rows hold
 * only while the running version is at least 1.7 and below 1.8, so raising the program's version
 * can change their answers.
 */
#include "core/app_update.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zerbavo::app_update {
namespace {

TEST(AppUpdateVersions, ComparesDigitRunsAsNumbers) {
    // Forty digits overflow even a 128-bit integer, so the rows built from this run need a
    // comparison that does not convert parts to a fixed-width number.
    const std::string long_run(40, '9');
    struct Case {
        const char* remote;
        std::string current;
        bool newer;
    };
    // Parts compare from left to right and an absent part counts as 0: 1.7.0 ties with 1.7, while
    // 1.7.1 beats it. 1.10 beats 1.7 because 10 exceeds 7, where plain text order would put it
    // first. Leading zeros add nothing, so the long run of zeros ending in 8 ties with 1.8.
    const Case cases[] = {
        {"1.8", "1.7", true},
        {"1.10", "1.7", true},
        {"2", "1.7", true},
        {"1.7", "1.7", false},
        {"1.7.0", "1.7", false},
        {"1.07", "1.7", false},
        {"1.6.9", "1.7", false},
        {"beta", "1.7", false},
        {"version 1.7.1 (beta)", "1.7", true},
        {"\u0661.\u0668", "1.7", true},   // Arabic-Indic 1.8
        {"\u06F1.\u06F6", "1.7", false},  // Extended Arabic-Indic 1.6
        {"1.9999999999999999999999999999999999999999", "1." + long_run.substr(1) + "8", true},
        {"1.0000000000000000000000000000000000000000008", "1.8", false},
        {"1.100000000000000000000000000000000000000", "1." + long_run, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remote) + " against " + c.current);
        EXPECT_EQ(is_newer_version(c.remote, c.current), c.newer);
    }
    EXPECT_TRUE(is_newer_version("1.8"));  // against the running version
    EXPECT_FALSE(is_newer_version("1.7"));
}

TEST(AppUpdateVersions, PartsAreTheDigitRuns) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(version_parts("1.7"), (Parts{"1", "7"}));
    EXPECT_EQ(version_parts("2.0.1 beta 3"), (Parts{"2", "0", "1", "3"}));
    // Text without digits still gives one part, so it ranks as version 0.
    EXPECT_EQ(version_parts(""), (Parts{"0"}));
    // A run made of zeros keeps one of them: 007 becomes 7, but 00 becomes 0 and not an empty
    // part.
    EXPECT_EQ(version_parts("v007.00"), (Parts{"7", "0"}));
    // Digits of other scripts come back as ASCII, and the hyphen is a separator, not a minus sign.
    EXPECT_EQ(version_parts("\u0661\u0662-1\u0663"), (Parts{"12", "13"}));
    // The literal is in pieces because a hex escape swallows the hex digits that follow it. C3
    // opens a two-byte UTF-8 sequence that 2 cannot complete, yet the 2 must still be read as a
    // digit.
    EXPECT_EQ(version_parts("\xFF"
                            "1\xC3"
                            "2"),
              (Parts{"1", "2"}));  // ill-formed bytes separate
}

// For a refused document only the message is compared, so rows with an error leave version and
// available at their defaults.
struct DocumentCase {
    const char* name;
    std::string body;
    const char* error;  // null: accepted
    const char* version = "";
    bool available = false;
};

TEST(AppUpdateDocument, AcceptsOnlyCompleteObjects) {
    // The brackets never close, so the text is malformed anyway; the depth is the point, since a
    // parser that recurses once per bracket could exhaust the stack instead of throwing.
    const std::string deep = "{\"version\":" + std::string(100000, '[') + "}";
    // A key that is absent, or blank after trimming, is "incomplete"; a wrong type, null included,
    // is "invalid". Versions obey stricter rules here than in the comparison, which reads text
    // with letters. Byte positions count from 0: the text up to and including 1.8 fills bytes 0 to
    // 14, so the bad C0 is byte 15.
    const DocumentCase cases[] = {
        {"plain", R"({"version":"1.8","url":"https://h/z.exe"})", nullptr, "1.8", true},
        {"trimmed", "{\"version\":\" \\u00a01.10\\n\",\"url\":\"\\thttps://h/z.exe \"}", nullptr,
         "1.10", true},
        {"other keys ignored", R"({"notes":[1,2],"version":"1.7","url":"https://h/z.exe"})",
         nullptr, "1.7"},
        {"Arabic-Indic digits", R"({"version":"\u0661.\u0668","url":"https://h/z.exe"})", nullptr,
         "\u0661.\u0668", true},
        {"32 characters",
         R"({"version":"1.8-0000000000000000000000000001","url":"https://h/z.exe"})", nullptr,
         "1.8-0000000000000000000000000001", true},
        {"33 characters",
         R"({"version":"1.8-00000000000000000000000000001","url":"https://h/z.exe"})",
         "Invalid update information."},
        {"400 digits", R"({"version":")" + std::string(400, '9') + R"(","url":"https://h/z.exe"})",
         "Invalid update information."},
        {"letters", R"({"version":"1.8 beta","url":"https://h/z.exe"})",
         "Invalid update information."},
        {"no digit", R"({"version":"..","url":"https://h/z.exe"})", "Invalid update information."},
        {"number version", R"({"version":1.8,"url":"https://h/z.exe"})",
         "Invalid update information."},
        {"true version", R"({"version":true,"url":"https://h/z.exe"})",
         "Invalid update information."},
        {"null version", R"({"version":null,"url":"https://h/z.exe"})",
         "Invalid update information."},
        {"object version", R"({"version":{"major":2},"url":"https://h/z.exe"})",
         "Invalid update information."},
        {"null url", R"({"version":"1.8","url":null})", "Invalid update information."},
        {"http url", R"({"version":"1.8","url":"http://h/z.exe"})",
         "The update address is not an HTTPS address."},
        {"url with a space", R"({"version":"1.8","url":"https://h/z .exe"})",
         "Invalid update information."},
        {"url too long", R"({"version":"1.8","url":"https://h/)" + std::string(2100, 'a') + "\"}",
         "Invalid update information."},
        {"blank version", R"({"version":"  ","url":"https://h/z.exe"})",
         "Incomplete update information."},
        {"missing url", R"({"version":"1.8"})", "Incomplete update information."},
        {"empty object", "{}", "Incomplete update information."},
        {"array", R"(["1.8","u"])", "Invalid update information."},
        {"string", R"("1.8")", "Invalid update information."},
        {"number", "18", "Invalid update information."},
        {"not JSON", "<html>", "Invalid update information."},
        {"empty body", "", "Invalid update information."},
        {"two values", R"({"version":"1.8","url":"https://h/z.exe"} {})",
         "Invalid update information."},
        {"byte-order mark", "\xEF\xBB\xBF{\"version\":\"1.8\",\"url\":\"https://h/z.exe\"}",
         "Invalid update information."},
        {"deep nesting", deep, "Invalid update information."},
        {"short digest", R"({"version":"1.8","url":"https://h/z.exe","sha256":"abc"})",
         "Invalid update information."},
        {"digest not text", R"({"version":"1.8","url":"https://h/z.exe","sha256":12})",
         "Invalid update information."},
        {"invalid UTF-8", "{\"version\":\"1.8\xC0\xAF\",\"url\":\"https://h/z.exe\"}",
         "The update information is not valid UTF-8 (byte 15)."},
        {"surrogate", "{\"version\":\"\xED\xA0\x80\",\"url\":\"https://h/z.exe\"}",
         "The update information is not valid UTF-8 (byte 12)."},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const UpdateInfo info = parse_update_info(c.body);
            // Getting here means the document was accepted, so a row that expects an error fails
            // on this check.
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(info.version, c.version);
            EXPECT_EQ(info.available, c.available);
            EXPECT_FALSE(info.url.empty());
        } catch (const UpdateError& error) {
            // ASSERT leaves the test function, so an unexpected refusal also skips the rows after
            // it.
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

TEST(AppUpdateDocument, KeepsThePublishedDigestInLowerCase) {
    const std::string digest(64, 'A');
    // Adjacent literals join before + applies; the second ends with the quote that opens the
    // digest. 64 characters is the length of a SHA-256 digest in hex.
    const UpdateInfo info = parse_update_info(R"({"version":"1.8","url":"https://h/z.exe",)"
                                              R"("sha256":")" +
                                              digest + "\"}");
    EXPECT_EQ(info.sha256, std::string(64, 'a'));
    // The digest is optional: without the key the document is still accepted, and callers must
    // expect an empty value.
    EXPECT_EQ(parse_update_info(R"({"version":"1.8","url":"https://h/z.exe"})").sha256, "");
}

TEST(AppUpdateFileName, NamesThatCannotLeaveTheFolderOrTripWindowsFallBack) {
    const std::string fallback = "zerbavo_update_1.8.exe";
    struct Case {
        std::string url;
        std::string name;
    };
    // The name is the last non-empty path segment once query and fragment are cut off, so slashes
    // after the question mark do not count. COM10 passes because the reserved device names end in
    // a single digit. The row with an embedded zero gives its length explicitly, since conversion
    // from a plain literal would stop at that zero.
    const Case cases[] = {
        {"https://h/files/zerbavo-1.8.exe", "zerbavo-1.8.exe"},
        {"https://h/files/setup.exe?token=a/b#part/x", "setup.exe"},
        {"https://h/files/latest/", "latest"},
        {"https://h/files//", "files"},
        {"https://h", fallback},
        {"https://h/", fallback},
        {"https://h?x=/y.exe", fallback},
        {"https://h/a%2F..%2Fb.exe", "a%2F..%2Fb.exe"},  // escapes stay literal
        {"https://h/a/..", fallback},
        {"https://h/a/.", fallback},
        {"https://h/..\\..\\evil.exe", fallback},
        {"https://h/c:evil.exe", fallback},
        {"https://h/a|b.exe", fallback},
        {"https://h/a*.exe", fallback},
        {"https://h/a\"b.exe", fallback},
        {"https://h/a<b>.exe", fallback},
        {std::string("https://h/a\0b.exe", 18), fallback},
        {"https://h/a\x01.exe", fallback},
        {"https://h/a\x7F.exe", fallback},
        {"https://h/CON", fallback},
        {"https://h/con.exe", fallback},
        {"https://h/Lpt1.txt", fallback},
        {"https://h/nul .exe", fallback},
        {"https://h/COM10.exe", "COM10.exe"},
        {"https://h/setup.exe.", fallback},
        {"https://h/setup.exe ", fallback},
        {"https://h/" + std::string(256, 'a'), fallback},
        {"https://h/\xD8\xB2\xD9\x8A\xD8\xB1.exe", "\xD8\xB2\xD9\x8A\xD8\xB1.exe"},
        {"https://h/\xFF.exe", fallback},
        // Shown otherwise than they are named: "notes<RLO>txt.exe" reads as "notesexe.txt".
        {"https://h/notes\u202Etxt.exe", fallback},
        {"https://h/a\u2066b\u2069.exe", fallback},
        {"https://h/\u200Fsetup.exe", fallback},
        {"https://h/\u061Csetup.exe", fallback},
        {"https://h/set\u00ADup.exe", fallback},
        {"https://h/setup\uFEFF.exe", fallback},
        {"https://h/a\u2028b.exe", fallback},
        {"https://h/a\u0085b.exe", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(update_file_name(c.url, "1.8"), c.name);
    }
    // The version goes into the fallback name, so it is cleaned too: the slash, backslash and
    // colon each become an underscore, while dots stay.
    EXPECT_EQ(update_file_name("https://h/", "../1.8\\x:y"), "zerbavo_update_.._1.8_x_y.exe");
    EXPECT_EQ(update_file_name("https://h/", "1.8\x01\xFF"), "zerbavo_update_1.8__.exe");
    // Replacement goes by character, not by byte: U+202E is three bytes in UTF-8 but leaves one
    // underscore.
    EXPECT_EQ(update_file_name("https://h/", "1.8\u202E"), "zerbavo_update_1.8_.exe");
}

}  // namespace
}  // namespace zerbavo::app_update
