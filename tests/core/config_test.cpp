/*
 * Runs the settings store against a real settings file in a temporary folder. The fixture points
 * the program's paths at that folder, so initialize, config_get and config_set work on a private
 * copy. Most tests create or plant a file, make a call and then compare the returned Value or the
 * exact bytes on disk. A value set as a bool, integer or text is written as text, so what comes
 * back depends on the stored words and not on the type that was set.
 */
#include "core/config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/paths.h"
#include "support/temp_dir.h"

namespace zerbavo {
namespace {
namespace fs = std::filesystem;
using config::Value;

// Binary mode keeps line ends as stored, so the byte comparisons hold on Windows too. A file that
// can't be opened gives an empty string, not an error.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole content. The temporary stream closes at the end of the statement, so the text
// is on disk before the next call reads it.
void write_file(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A portable copy in a fresh folder.
class Config : public ::testing::Test {
protected:
    // The root member is built before this body runs, so its folder already exists when the paths
    // are fixed to it.
    Config() { paths::fix(root.path()); }
    fs::path settings() const { return paths::settings_path(); }
    test::TempDir root;
};

constexpr const char* FRESH = "[settings]\nlanguage = ar\nfeedback = 0\n\n";

TEST_F(Config, FirstStartCreatesFoldersAndDefaultSettings) {
    config::initialize();
    EXPECT_TRUE(fs::is_directory(root / "applicationData" / "data"));
    EXPECT_TRUE(fs::is_directory(root / "applicationData" / "challenges"));
    EXPECT_EQ(read_file(root / "applicationData" / "settings.ini"), FRESH);
    // A second start changes nothing, whatever the file holds.
    const std::string edited = "[settings]\nother=1\n";
    // This text lacks both language and feedback, so the check also shows that a second start does
    // not merge defaults into an existing file.
    write_file(settings(), edited);
    config::initialize();
    EXPECT_EQ(read_file(settings()), edited);
}

TEST_F(Config, StoredTextComesBackThroughStringToBool) {
    config::initialize();
    EXPECT_EQ(config::config_get("language"), Value(std::string("ar")));
    EXPECT_EQ(config::config_get("feedback"), Value(std::string("0")));
    // A bool is written as the word True or False, and string_to_bool turns that word back into a
    // bool on reading. The 0 of feedback is neither word and so stays text.
    config::config_set("sound", true);
    EXPECT_EQ(config::config_get("sound"), Value(true));
    config::config_set("sound", false);
    EXPECT_EQ(config::config_get("sound"), Value(false));
    config::config_set("language", std::string("en"));
    config::config_set("count", 12LL);
    // Keys keep their place; new keys go last.
    EXPECT_EQ(read_file(settings()),
              "[settings]\nlanguage = en\nfeedback = 0\nsound = False\ncount = 12\n\n");
}

TEST_F(Config, MissingKeyFallsBackToItsDefaultAndStoresIt) {
    config::initialize();
    write_file(settings(), "[settings]\nlanguage = ar\n\n");
    EXPECT_EQ(config::config_get("feedback"), Value(0LL));
    EXPECT_EQ(read_file(settings()), FRESH);
    // The fallback above returned the integer default, but by now the key is in the file, so the
    // same call reads the text 0.
    EXPECT_EQ(config::config_get("feedback"), Value(std::string("0")));
}

TEST_F(Config, HandEditedFileIsReadAndOtherSectionsSurviveAWrite) {
    config::initialize();
    // Mixes both line ends, a comment, a colon as separator and a capital in the key. The write
    // below normalises them: x: 1 becomes x = 1, Language becomes language, and the comment is
    // dropped.
    write_file(settings(), "; note\r\n[other]\nx: 1\n[settings]\r\nLanguage=en\r\n\r\n");
    EXPECT_EQ(config::config_get("language"), Value(std::string("en")));
    config::config_set("feedback", 1LL);
    EXPECT_EQ(read_file(settings()),
              "[other]\nx = 1\n\n[settings]\nlanguage = en\nfeedback = 1\n\n");
}

TEST_F(Config, ErrorsForUnknownKeysAndMissingSection) {
    EXPECT_THROW(config::config_get("language"), config::ConfigError);  // no file yet
    EXPECT_THROW(config::config_set("language", std::string("ar")), config::ConfigError);
    EXPECT_FALSE(fs::exists(settings()));
    config::initialize();
    EXPECT_THROW(config::config_get("colour"), config::ConfigError);
    // A file without the settings section is an error even for feedback, which has a default, and
    // the failed read must leave the file as it was.
    write_file(settings(), "[other]\nlanguage = en\n");
    EXPECT_THROW(config::config_get("feedback"), config::ConfigError);
    EXPECT_EQ(read_file(settings()), "[other]\nlanguage = en\n");
}

TEST_F(Config, StringToBoolTakesOnlyTheExactWords) {
    EXPECT_EQ(config::string_to_bool("True"), Value(true));
    EXPECT_EQ(config::string_to_bool("False"), Value(false));
    for (const char* text : {"true", "FALSE", "1", "", " True"})
        EXPECT_EQ(config::string_to_bool(text), Value(std::string(text))) << text;
}

TEST_F(Config, UnwritableDataDirectoryIsReportedWithItsPath) {
    // A file where the data directory should be.
    write_file(root / "applicationData", "");
    try {
        config::initialize();
        FAIL() << "no error";
    } catch (const config::ConfigError& error) {
        // Isolated left to right, so the path's separators stay in place in an Arabic line.
        const std::string message = error.what();
        // U+2066 has to stand directly before the path and U+2069 has to be the last character, so
        // nothing may follow the path in this message.
        EXPECT_NE(message.find("\u2066" + (root / "applicationData").string()), std::string::npos)
            << message;
        EXPECT_TRUE(message.ends_with("\u2069")) << message;
    }
}

}  // namespace
}  // namespace zerbavo
