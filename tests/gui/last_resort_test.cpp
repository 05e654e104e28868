#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "arena_world.h"
#include "core/database/database.h"
#include "gui/app.h"
#include "gui/components.h"
#include "gui/text.h"

namespace zerbavo::test {
namespace {

// An event handler that failed half-way through a change of the results: the toolkit catches
// what escaped and asks the application what to do.
TEST(LastResort, AnEscapedExceptionIsToldInArabicAndLeavesTheResultsWhole) {
    std::vector<std::string> shown;
    ArenaWorld arena({.presenters = {.error = [&](wxWindow*, const wxString& message) {
                          shown.push_back(gui::to_utf8(message));
                      }}});
    database::Session& session = arena.services->session;
    session.add(database::GoldPoint{.points = 5});

    bool goes_on = false;
    try {
        throw std::runtime_error("half-way");
    } catch (...) {
        goes_on = gui::recover_from_escaped_exception(*arena.services);
    }

    EXPECT_TRUE(goes_on);
    EXPECT_EQ(shown, std::vector<std::string>{gui::ESCAPED_EXCEPTION_MESSAGE});
    // What the failed handler had begun never reaches the file, not even with the next commit.
    session.commit();
    database::Session reader = database::open_database(arena.database);
    EXPECT_TRUE(reader.select_goldpoints().empty());
}

}  // namespace
}  // namespace zerbavo::test
