/*
 * Checks that new files and folders are refused under a name already taken and made under a free
 * one, and that a real folder is told apart from a link to one. The error codes are false on
 * success, so EXPECT_FALSE on write, close and create_new_directory means the step worked.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace zerbavo::platform {
namespace {
namespace fs = std::filesystem;

TEST(NewFiles, ANameThatIsTakenInAnyFormIsRefusedAndLeftAlone) {
    test::TempDir temp;
    std::ofstream(temp / "taken") << "earlier";
    fs::create_directory(temp / "folder");
    struct Case {
        const char* name;
        fs::path path;
    };
    std::vector<Case> cases = {{"a file", temp / "taken"}, {"a folder", temp / "folder"}};
#ifndef _WIN32
    fs::create_symlink(temp / "taken", temp / "link");
    // exists() follows links, so it would call this name free; creation has to refuse because of
    // the link itself.
    fs::create_symlink(temp / "nowhere", temp / "dangling");
    cases.push_back({"a link to a file", temp / "link"});
    cases.push_back({"a link to nothing", temp / "dangling"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        EXPECT_EQ(NewFile::create(c.path, error), nullptr);
        EXPECT_TRUE(error);
        EXPECT_TRUE(create_new_directory(c.path));
    }
    EXPECT_EQ(test::read_file(temp / "taken"), "earlier");
    EXPECT_FALSE(fs::exists(temp / "nowhere"));  // the dangling link made nothing
}

TEST(NewFiles, ANewNameIsCreatedAndWritten) {
    test::TempDir temp;
    std::error_code error;
    auto file = NewFile::create(temp / "new.part", error);
    ASSERT_NE(file, nullptr) << error.message();
    EXPECT_FALSE(file->write("abc", 3));
    EXPECT_FALSE(file->close());
    EXPECT_FALSE(file->close());  // a second close does nothing
    EXPECT_EQ(test::read_file(temp / "new.part"), "abc");

    EXPECT_FALSE(create_new_directory(temp / "fresh"));
    EXPECT_TRUE(is_plain_directory(temp / "fresh"));
    EXPECT_FALSE(is_plain_directory(temp / "new.part"));
    EXPECT_FALSE(is_plain_directory(temp / "missing"));
#ifndef _WIN32
    fs::create_directory_symlink(temp / "fresh", temp / "link");
    // A check that follows links would accept this one, since its target is a real folder.
    EXPECT_FALSE(is_plain_directory(temp / "link"));
#endif
}

}  // namespace
}  // namespace zerbavo::platform
