#include "core/paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/config.h"
#include "core/database/database.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace zerbavo {
namespace {
namespace fs = std::filesystem;
using test::ScopedEnvironment;
using test::TempDir;

TEST(Paths, DataDirectoryFollowsInstalledOrPortable) {
    TempDir root, appdata;
    struct Case {
        const char* name;
        bool installed;
        std::optional<std::string> appdata;
        fs::path expected_base;
    };
    const Case cases[] = {
        {"installed with APPDATA", true, appdata.path().string(), appdata / "zerbavo"},
        {"installed without APPDATA", true, std::nullopt, root / "zerbavo"},
        {"portable ignores APPDATA", false, appdata.path().string(), root / "applicationData"},
        {"portable without APPDATA", false, std::nullopt, root / "applicationData"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(root / "unins000.exe");
        if (c.installed) root.touch("unins000.exe");
        ScopedEnvironment env("APPDATA", c.appdata);
        const paths::Locations where = paths::locate(root.path());
        EXPECT_EQ(where.root_path, root.path());
        EXPECT_EQ(where.base_dir, c.expected_base);
        EXPECT_EQ(where.settings_path, c.expected_base / "settings.ini");
        EXPECT_EQ(where.data_path, c.expected_base / "data");
        EXPECT_EQ(where.challenges_path, c.expected_base / "challenges");
    }
}

// An installed copy of a user whose profile folder has an Arabic name: the data directory comes
// from APPDATA intact, and the settings file and the database are made there.
TEST(Paths, InstalledCopyKeepsItsDataUnderAnArabicProfile) {
    TempDir root, profile;
    root.touch("unins000.exe");
    const fs::path appdata = profile / u8"أحمد" / "AppData" / "Roaming";
    fs::create_directories(appdata);
    ScopedEnvironment env("APPDATA", paths::to_utf8(appdata));
    paths::fix(root.path());
    ASSERT_EQ(paths::settings_path(), appdata / "zerbavo" / "settings.ini");
    config::initialize();
    config::config_set("language", std::string("en"));
    EXPECT_EQ(config::config_get("language"), config::Value(std::string("en")));
    database::open_database(paths::data_path() / "zerbavo.db");
    EXPECT_TRUE(fs::is_regular_file(appdata / "zerbavo" / "settings.ini"));
    EXPECT_TRUE(fs::is_regular_file(appdata / "zerbavo" / "data" / "zerbavo.db"));
}

// A copy installed by the Linux package keeps its data per user, as the XDG rules say.
TEST(Paths, PackagedCopyKeepsItsDataInTheUsersDataHome) {
    TempDir root, home, xdg;
    root.touch(paths::PACKAGE_MARK);
    struct Case {
        const char* name;
        std::optional<std::string> xdg_data_home;
        std::optional<std::string> home;
        fs::path expected_base;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME set", xdg.path().string(), home.path().string(), xdg / "zerbavo"},
        {"XDG_DATA_HOME unset", std::nullopt, home.path().string(),
         home / ".local" / "share" / "zerbavo"},
        {"XDG_DATA_HOME empty", "", home.path().string(), home / ".local" / "share" / "zerbavo"},
        {"XDG_DATA_HOME relative", "share", home.path().string(),
         home / ".local" / "share" / "zerbavo"},
        {"no home at all", std::nullopt, std::nullopt, root / "zerbavo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment env_xdg("XDG_DATA_HOME", c.xdg_data_home);
        ScopedEnvironment env_home("HOME", c.home);
        ScopedEnvironment env_appdata("APPDATA", std::nullopt);
        const paths::Locations where = paths::locate(root.path());
        EXPECT_TRUE(where.packaged);
        EXPECT_EQ(where.base_dir, c.expected_base);
        EXPECT_EQ(where.settings_path, c.expected_base / "settings.ini");
        EXPECT_EQ(where.data_path, c.expected_base / "data");
        EXPECT_EQ(where.challenges_path, c.expected_base / "challenges");
    }
    // Neither the Windows mark nor a portable folder counts as packaged.
    root.touch("unins000.exe");
    EXPECT_FALSE(paths::locate(root.path()).packaged);
    TempDir portable;
    EXPECT_FALSE(paths::locate(portable.path()).packaged);
}

// The package puts the program in <prefix>/bin and the resource tree, with the mark, in
// <prefix>/share/zerbavo; a first start makes the settings and the results file under the home.
TEST(Paths, PackagedProgramFindsItsTreeAndStartsUnderAnArabicHome) {
    TempDir prefix, homes;
    fs::create_directories(prefix / "bin");
    EXPECT_EQ(paths::resource_root(prefix / "bin"), prefix / "bin");  // no mark: portable
    prefix.touch("share/zerbavo/" + std::string(paths::PACKAGE_MARK));
    const fs::path root = paths::resource_root(prefix / "bin");
    EXPECT_EQ(root, prefix / "share" / "zerbavo");

    const fs::path home = homes / u8"سارة";
    fs::create_directories(home);
    ScopedEnvironment env_xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnvironment env_home("HOME", paths::to_utf8(home));
    paths::fix(root);
    config::initialize();
    database::open_database(paths::data_path() / "zerbavo.db");
    const fs::path base = home / ".local" / "share" / "zerbavo";
    EXPECT_TRUE(fs::is_regular_file(base / "settings.ini"));
    EXPECT_TRUE(fs::is_regular_file(base / "data" / "zerbavo.db"));
    EXPECT_TRUE(fs::is_directory(base / "challenges"));
    EXPECT_FALSE(fs::exists(root / "zerbavo"));
}

// Wine gives the folders "sound-180" and "sound-820" one short name, so a path naming ASCII
// folders by short names leads both files into the same one.
TEST(Paths, NarrowFormLeadsToTheFileItselfBesideAFolderOfTheSameShortName) {
    TempDir root;
    const fs::path profile = root / u8"أحمد";  // a name the narrow form cannot carry
    const char* const folders[] = {"sound-180", "sound-820"};
    for (const char* folder : folders) {
        fs::create_directories(profile / folder);
        std::ofstream(profile / folder / "out.raw") << folder;
    }
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        const std::string narrow = platform::narrow_path(profile / folder / "out.raw");
        std::ifstream in(narrow.c_str());  // the C runtime's narrow open, as SDL's
        std::string content;
        std::getline(in, content);
        EXPECT_EQ(content, folder) << narrow;
    }
}

TEST(Paths, RootIsAbsoluteWithLinksResolved) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows build's C++ library cannot make symbolic links";
#endif
    TempDir temp;
    fs::create_directories(temp / "real" / "copy");
    fs::create_directory_symlink(temp / "real", temp / "link");
    const fs::path previous = fs::current_path();
    fs::current_path(temp.path());
    const paths::Locations where = paths::locate("link/copy");
    fs::current_path(previous);
    EXPECT_EQ(where.root_path, temp / "real" / "copy");
    EXPECT_EQ(where.base_dir, temp / "real" / "copy" / "applicationData");
}

TEST(Paths, ResourcePathJoinsWithEitherSeparatorAndKeepsAbsoluteParts) {
    TempDir root;
    paths::fix(root.path());
    const fs::path home = root / "sounds" / "home.wav";
    EXPECT_EQ(paths::resource_path("sounds\\home.wav"), home);
    EXPECT_EQ(paths::resource_path("sounds/home.wav"), home);
    EXPECT_EQ(paths::resource_path({"sounds", "home.wav"}), home);
    EXPECT_EQ(paths::resource_path("tutorials\\characters/arabic\\ب.wav"),
              root / "tutorials" / "characters" / "arabic" / u8"ب.wav");
    // Absolute where the test runs: on Windows "/elsewhere" still lacks its drive.
    const fs::path elsewhere = fs::absolute("/elsewhere/a.wav");
    EXPECT_EQ(paths::resource_path({"sounds", paths::to_utf8(elsewhere)}), elsewhere);
    EXPECT_EQ(paths::resource_path(paths::to_utf8(elsewhere)), elsewhere);
    EXPECT_EQ(paths::resource_string({"sounds\\menus", "home", "2.wav"}),
              (root / "sounds" / "menus" / "home" / "2.wav").string());
    EXPECT_EQ(paths::resource_string("images/keyboard.jpeg"),
              (root / "images" / "keyboard.jpeg").string());
}

}  // namespace
}  // namespace zerbavo
