#include "platform/installer.h"

#include <gtest/gtest.h>

// Only Windows starts installers; elsewhere start_installer does nothing.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/paths.h"
#include "platform/platform.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace zerbavo::platform {
namespace {
namespace fs = std::filesystem;

#ifdef _WIN32

// The probe (tests/windows/installer_probe.cpp) copied into a folder of its own; it leaves
// "started" there when it runs.
fs::path place_probe(const test::TempDir& temp, const fs::path& probe, const char* folder) {
    const fs::path copy = temp / fs::path(u8"تحديث") / folder / "zerbavo-1.8-setup.exe";
    fs::create_directories(copy.parent_path());
    fs::copy_file(probe, copy);
    return copy;
}

bool started_within(const fs::path& installer, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(installer.parent_path() / "started")) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Windows' own check (WinVerifyTrust) decides; a refused installer never runs.
void expect_refused(const fs::path& installer) {
    const InstallerStart start = start_installer(installer);
    EXPECT_EQ(start.outcome, InstallerStart::Outcome::failed);
    EXPECT_FALSE(start.error.empty());
    EXPECT_FALSE(started_within(installer, std::chrono::seconds(2)));
}

TEST(Installer, WithoutASignatureItIsNotStarted) {
    test::TempDir temp;
    const fs::path probe = executable_dir() / "installer_probe.exe";
    // The probe runs and leaves its mark when started without the check, so its absence below
    // means the check held it back.
    const fs::path direct = place_probe(temp, probe, "direct");
    std::system(("\"" + narrow_path(direct) + "\" /silent").c_str());
    ASSERT_TRUE(started_within(direct, std::chrono::seconds(20)));

    expect_refused(place_probe(temp, probe, "unsigned"));
}

TEST(Installer, SignedUnderARootNobodyTrustsItIsNotStarted) {
    if (test::under_wine())
        GTEST_SKIP() << "Wine's WinVerifyTrust accepts a chain to a root it does not trust "
                        "(Windows refuses it with CERT_E_UNTRUSTEDROOT)";
    // Made by ctest's fixture (tests/windows/sign_probe.sh) before the test.
    const auto fixtures = environment("ZERBAVO_TEST_FIXTURES");
    const fs::path signed_probe =
        fixtures ? paths::from_utf8(*fixtures) / "signed-probe" / "signed.exe" : fs::path();
    if (!fs::exists(signed_probe))
        GTEST_SKIP() << "no probe signed at test time (the signing needs osslsigncode)";
    test::TempDir temp;
    expect_refused(place_probe(temp, signed_probe, "signed"));
}

TEST(Installer, ATrustedSignatureCountsOnlyFromTheExpectedPublisher) {
    // Real Windows refuses the test root before the name is looked at (the case above).
    if (!test::under_wine())
        GTEST_SKIP() << "only Wine takes the chain of the probe signed at test time";
    const auto fixtures = environment("ZERBAVO_TEST_FIXTURES");
    const fs::path signed_probe =
        fixtures ? paths::from_utf8(*fixtures) / "signed-probe" / "signed.exe" : fs::path();
    if (!fs::exists(signed_probe))
        GTEST_SKIP() << "no probe signed at test time (the signing needs osslsigncode)";
    test::TempDir temp;
    const fs::path other_copy = place_probe(temp, signed_probe, "other");
    const InstallerStart other = start_installer(other_copy, "zerbavo maker");
    EXPECT_EQ(other.outcome, InstallerStart::Outcome::failed);
    EXPECT_NE(other.error.find("zerbavo test publisher"), std::string::npos) << other.error;
    EXPECT_FALSE(started_within(other_copy, std::chrono::seconds(2)));

    // The signer named in sign_probe.sh: it runs, in its own folder.
    const fs::path installer = place_probe(temp, signed_probe, "expected");
    EXPECT_EQ(start_installer(installer, "zerbavo test publisher").outcome,
              InstallerStart::Outcome::started);
    ASSERT_TRUE(started_within(installer, std::chrono::seconds(20)));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fs::exists(installer.parent_path() / "folder") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(installer.parent_path() / "folder", std::ios::binary);
    std::wstring folder;
    for (wchar_t c; in.read(reinterpret_cast<char*>(&c), sizeof c);) folder += c;
    EXPECT_TRUE(fs::equivalent(fs::path(folder), installer.parent_path()));
}

#endif

}  // namespace
}  // namespace zerbavo::platform
