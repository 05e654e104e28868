// A real Orca reading the program: what it says at each step, and what the program plays and
// speaks while it runs. Run in a private session bus (the test command does it).

#ifndef _WIN32

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arena_world.h"
#include "orca_session.h"
#include "platform/at_spi.h"

namespace zerbavo::test {
namespace {

class Orca : public ::testing::Test {
protected:
    void SetUp() override {
        if (!wxGetEnv("DBUS_SESSION_BUS_ADDRESS", nullptr))
            GTEST_SKIP() << "no session bus: run under dbus-run-session";
        orca = std::make_unique<OrcaSession>();
        ASSERT_EQ(orca->trouble(), "");
    }
    std::unique_ptr<OrcaSession> orca;
};

TEST_F(Orca, IsKnownWhileItRunsAndWhenItStartsOrStops) {
    std::vector<std::string> changes;
    platform::AtSpiReaderWatch watch([&](const std::string& reader) { changes.push_back(reader); });
    EXPECT_EQ(watch.reader(), "Orca");
    EXPECT_EQ(platform::at_spi_screen_reader(), "Orca");

    orca->stop_orca();
    EXPECT_TRUE(pump_until([&] { return !changes.empty(); }, 10000));
    EXPECT_EQ(changes, std::vector<std::string>{""});
    EXPECT_EQ(platform::at_spi_screen_reader(), "");

    orca = std::make_unique<OrcaSession>();
    ASSERT_EQ(orca->trouble(), "");
    EXPECT_TRUE(pump_until([&] { return changes.size() == 2; }, 10000));
    EXPECT_EQ(changes, (std::vector<std::string>{"", "Orca"}));
}

}  // namespace
}  // namespace zerbavo::test

#endif
