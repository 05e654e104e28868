/*
 * Tests when recorded clips play beside a screen reader, how that choice is stored in the settings
 * file, and the table of texts that go with the clips. The rules are tested as plain functions.
 * The settings tests run in a temporary folder and compare the whole file, because reading a
 * setting must leave it byte for byte as it was. The last test reads a table directly and then
 * again through the resource tree.
 */
#include "core/voice_over.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/clip_texts.h"
#include "core/config.h"
#include "core/paths.h"
#include "support/temp_dir.h"

namespace zerbavo {
namespace {
namespace fs = std::filesystem;
using voice_over::Clip;
using voice_over::Mode;

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as empty.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(VoiceOver, OnlyClipsThatRepeatTheFocusAreHeldBackAndOnlyWhileAReaderRunsInAutomatic) {
    struct Case {
        Clip kind;
        Mode mode;
        bool reader;
        bool plays;
    };
    // One combination is silent: a clip that echoes the focus, in automatic mode, with a reader
    // running. Changing any of the three lets it play.
    const Case cases[] = {
        {Clip::focus_echo, Mode::automatic, true, false},
        {Clip::focus_echo, Mode::automatic, false, true},
        {Clip::focus_echo, Mode::always, true, true},
        {Clip::content, Mode::automatic, true, true},
        {Clip::content, Mode::always, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " mode "
                                        << static_cast<int>(c.mode) << " reader " << c.reader);
        EXPECT_EQ(voice_over::plays(c.kind, c.mode, c.reader), c.plays);
        // Shown text is left to the reader in just one case, automatic mode with a reader running.
        EXPECT_EQ(voice_over::speaks_shown_text(c.mode, c.reader),
                  c.mode == Mode::always || !c.reader);
    }
}

TEST(VoiceOver, ClipsAreKnownByTheirPathWhateverItsForm) {
    struct Case {
        const char* path;
        Clip kind;
    };
    // The folder counts as well as the name: challenges.wav under sounds is an echo, while clips
    // under tutorials/challenges are content. The name has to match whole, so homework.wav is not
    // taken for home.wav.
    const Case cases[] = {
        {"sounds/menus/home/1.wav", Clip::focus_echo},
        {"/opt/zerbavo/sounds/menus/challenge_config_dialog/prompt.wav", Clip::focus_echo},
        {"sounds\\menus\\languages\\0.wav", Clip::focus_echo},
        {"sounds/home.wav", Clip::focus_echo},
        {"sounds\\challenges.wav", Clip::focus_echo},
        {"sounds\\tutorials.wav", Clip::focus_echo},
        {"sounds/startup.wav", Clip::content},
        {"tutorials\\challenges\\start.wav", Clip::content},
        {"tutorials/characters/arabic/ب.wav", Clip::content},
        {"tutorials/level_1/row1.wav", Clip::content},
        {"tutorials/challenges/new score.wav", Clip::content},
        {"tutorials/keys/65.wav", Clip::content},
        {"sounds/homework.wav", Clip::content},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(voice_over::kind_of(c.path), c.kind);
    }
}

// A portable copy in a fresh folder.
class VoiceOverSetting : public ::testing::Test {
protected:
    // Runs before each test body, so settings_path() leads into the temporary folder.
    VoiceOverSetting() { paths::fix(root.path()); }
    fs::path settings() const { return paths::settings_path(); }
    test::TempDir root;
    voice_over::State status;
};

TEST_F(VoiceOverSetting, WrittenOnlyWhenTheUserChangesIt) {
    // First start: the two keys of every first start, and the automatic mode, unwritten.
    config::initialize();
    const std::string fresh = read_file(settings());
    EXPECT_EQ(fresh, "[settings]\nlanguage = ar\nfeedback = 0\n\n");
    EXPECT_EQ(voice_over::stored_mode(), Mode::automatic);
    // Asking for the mode must not write the default into the file.
    EXPECT_EQ(read_file(settings()), fresh);

    status.store_mode(Mode::always);
    // The object knows the new mode at once, without a restart.
    EXPECT_EQ(status.mode(), Mode::always);
    EXPECT_EQ(read_file(settings()),
              "[settings]\nlanguage = ar\nfeedback = 0\nvoice_over = always\n\n");
    // A restart reads it back and leaves the file as it is.
    config::initialize();
    EXPECT_EQ(voice_over::stored_mode(), Mode::always);
    // Going back to automatic keeps the key and writes auto; it does not remove the line.
    status.store_mode(Mode::automatic);
    EXPECT_EQ(read_file(settings()),
              "[settings]\nlanguage = ar\nfeedback = 0\nvoice_over = auto\n\n");
}

TEST_F(VoiceOverSetting, HandEditedFilesReadAsTheyCanAndStayUntouched) {
    config::initialize();
    struct Case {
        const char* file;
        Mode mode;
    };
    // The key is found in any letter case, but it has to be in the settings section. An unknown or
    // empty value counts as automatic.
    const Case cases[] = {
        {"[settings]\nVoice_Over=always\n", Mode::always},
        {"[settings]\nvoice_over = sometimes\n", Mode::automatic},
        {"[settings]\nvoice_over =\n", Mode::automatic},
        {"[other]\nvoice_over = always\n", Mode::automatic},
        {"", Mode::automatic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the mode is read.
        std::ofstream(settings(), std::ios::binary | std::ios::trunc) << c.file;
        EXPECT_EQ(voice_over::stored_mode(), c.mode);
        EXPECT_EQ(read_file(settings()), c.file);
    }
    fs::remove(settings());
    // A missing file gives the default and is not created by the reading.
    EXPECT_EQ(voice_over::stored_mode(), Mode::automatic);
    EXPECT_FALSE(fs::exists(settings()));
    // Storing needs the section, as every setting does.
    EXPECT_THROW(status.store_mode(Mode::always), config::ConfigError);
}

// Vowel marks and the braces around key names go, and a special form of alef becomes the plain
// letter. The indented line continues the entry above it, joined by one space.
TEST(ClipTexts, TheTableReadsAsPlainTextForBraille) {
    test::TempDir root;
    const fs::path table = root / "clips.txt";
    std::ofstream(table, std::ios::binary)
        << "# a comment | ar | not an entry\n"
           "\n"
           "sounds/menus/home/0.wav | ar | النِّظَامُ التَّعْلِيمِيّْ\n"
           "tutorials\\level_1/row1.wav | ar | وَٱضْغَطْ {Enter}\n"
           "   لِلْمُتَابَعَةْ.\n"
           "tutorials/keys/65.wav | en | A\n"
           "tutorials/challenges/clock.wav | loop | synth 0.1 sine 880\n"
           "broken line without kind\n";
    const auto texts = clip_texts::read_table(table);
    // Three entries remain: the comment, the loop line and the line without a kind give none.
    // Backslashes in a path have become forward slashes.
    EXPECT_EQ(texts, (std::map<std::string, std::string>{
                         {"sounds/menus/home/0.wav", "النظام التعليمي"},
                         {"tutorials/level_1/row1.wav", "واضغط Enter للمتابعة."},
                         {"tutorials/keys/65.wav", "A"}}));
    EXPECT_TRUE(clip_texts::read_table(root / "missing.txt").empty());

    // From the resource tree, by the path a caller plays.
    paths::fix(root.path());
    // copy_file does not make missing folders, so the target folder has to come first.
    fs::create_directories(root / "texts");
    fs::copy_file(table, root / clip_texts::TABLE);
    clip_texts::Table tree;
    // The path is put into the table's form before the search, so one written with backslashes
    // finds its entry.
    EXPECT_EQ(tree.text_of("tutorials\\level_1\\row1.wav"), "واضغط Enter للمتابعة.");
    // A clip without a text gives an empty string, not an error.
    EXPECT_EQ(tree.text_of("tutorials/challenges/clock.wav"), "");
}

}  // namespace
}  // namespace zerbavo
