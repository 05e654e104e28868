/*
 * Tests the search for character clips in a resource tree and the choice of a clip by the text it
 * is named after. The first test builds a small tree on disk and compares the paths found with the
 * file system's own listing order; the second works on a plain list of paths.
 */
#include "core/tutorials/characters.h"

#include <gtest/gtest.h>

#include "core/paths.h"
#include "support/temp_dir.h"

namespace zerbavo {
namespace {
namespace fs = std::filesystem;
using tutorials::clip_for_text;
using tutorials::find_clips;

// The entries of a folder, as the file system lists them.
std::vector<std::string> listed(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(paths::to_utf8(entry.path().filename()));
    return names;
}

TEST(CharacterClips, SearchFindsAFoldersOwnClipsThenEachSubtreeInListingOrder) {
    test::TempDir root;
    paths::fix(root.path());
    const fs::path top = root / "tutorials/characters";
    for (const char* file : {"a.wav", "b.wav", "c.wav", "x/y/deep.wav", "x/mid.wav", "z/ب.wav",
                             "z/ب.WAV", "z/notes.txt", ".hidden/a.wav", "z/.b.wav", "w/q.wav"})
        root.touch(fs::path("tutorials/characters") / paths::from_utf8(file));
    fs::create_directories(top / "folder.wav");  // a folder is not a clip

    // Listing order varies between file systems, so the expected list is built from the listing
    // itself: first the clips directly in the folder, then each subtree at its place in the
    // listing.
    std::vector<std::string> expected;
    for (const std::string& name : listed(top))
        if (name.ends_with(".wav") && fs::is_regular_file(top / name))
            expected.push_back("tutorials/characters/" + name);
    for (const std::string& name : listed(top)) {
        if (name == "x") {
            // Inside x the same rule holds: its own clip comes before the one in y.
            expected.push_back("tutorials/characters/x/mid.wav");
            expected.push_back("tutorials/characters/x/y/deep.wav");
        } else if (name == "z") {
            // The .WAV file, the text file and the clip whose name starts with a dot are left out.
            expected.push_back("tutorials/characters/z/ب.wav");
        } else if (name == "w") {
            expected.push_back("tutorials/characters/w/q.wav");
        }
    }
    // Backslashes are accepted in the argument, yet the results use forward slashes.
    EXPECT_EQ(find_clips("tutorials\\characters"), expected);
    EXPECT_TRUE(find_clips("tutorials/none").empty());
}

TEST(CharacterClips, TheFirstClipNamedByTheTextExactlyWins) {
    const std::vector<std::string> clips = {"t/characters/ب.wav", "t/characters/arabic/ب.wav",
                                            "t/characters/english/a.wav",
                                            "t/characters/symbols/?.wav"};
    struct Case {
        const char* text;
        std::optional<std::string> clip;
    };
    // Two clips are named ب and the earlier one wins. Case matters, and a text with a folder in it
    // matches nothing.
    const Case cases[] = {
        {"ب", clips[0]},    {"a", clips[2]},      {"A", std::nullopt},        {"?", clips[3]},
        {"", std::nullopt}, {"بب", std::nullopt}, {"arabic/ب", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(clip_for_text(clips, c.text), c.clip) << c.text;
}

}  // namespace
}  // namespace zerbavo
