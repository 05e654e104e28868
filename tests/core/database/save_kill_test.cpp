// A round's save killed at every change it makes to the file: whatever moment the kill comes,
// the file opens as the program opens it, is sound, and holds the whole round, its letter
// answers included, or none of it.

#ifndef _WIN32

#include "core/database/records.h"

#include "support/crash_vfs.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zerbavo::database {
namespace {

using test::crash_at_change;
using test::install_crash_vfs;
using test::KILLED_STATUS;

const std::string LETTERS = "تحدي الأحرف";

struct Contents {
    std::int64_t rounds, history, gold, answers;
    bool old_best_current;
    bool operator==(const Contents&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Contents& c) {
    return out << c.rounds << " rounds, " << c.history << " history rows, " << c.gold
               << " gold points, " << c.answers << " letter answers, old best "
               << (c.old_best_current ? "current" : "retired");
}

Contents contents_of(Session& session, std::int64_t old_best) {
    return {static_cast<std::int64_t>(session.select().size()),
            static_cast<std::int64_t>(session.select_history().size()),
            static_cast<std::int64_t>(session.select_goldpoints().size()),
            static_cast<std::int64_t>(session.select_letter_answers().size()),
            session.find_acheivment(old_best)->is_achievement == true};
}

std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

LetterAnswer answer(const std::string& asked, const std::string& typed) {
    return {.source = "round", .asked = asked, .typed = typed, .correct = asked == typed};
}

// Runs the save of علي's 12, which breaks منى's record of 11 and his own best of 10, in a child
// process that the shim ends before its change number `kill_at` (0: never). Returns the child's
// exit status.
int save_in_child(const std::filesystem::path& file, int kill_at) {
    const pid_t child = fork();
    if (child == 0) {
        install_crash_vfs();
        int status = 0;
        try {
            Session session = open_database(file);
            const auto previous = get_best_record_entry(session, LETTERS, 1);
            const std::vector<LetterAnswer> answers{answer("ب", "ب"), answer("ت", "ث"),
                                                    answer("ت", "ت")};
            crash_at_change(kill_at);
            save_challenge_result(session, LETTERS, 1, 0, "علي", 15, 80, 1.25, 12, previous, true,
                                  GOLD_POINT_AWARD, answers);
        } catch (...) {
            status = 1;
        }
        std::_Exit(status);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SaveKilled, AtEveryChangeLeavesTheWholeRoundOrNone) {
    test::TempDir folder;
    const auto file = folder / "zerbavo.db";
    const auto journal = folder / "zerbavo.db-journal";
    std::int64_t old_best = 0;
    {
        Session session = open_database(file);
        save_challenge_result(session, LETTERS, 1, 0, "منى", 13, 90, 1.2, 11, std::nullopt, true);
        old_best = session.select().back().id;
        save_challenge_result(session, LETTERS, 1, 0, "علي", 12, 90, 1.2, 10, std::nullopt, false,
                              0, std::vector{answer("ب", "ت")});
        old_best = session.select().back().id;
    }
    const std::string start = read_bytes(file);
    const Contents none{2, 1, 0, 1, true};
    const Contents whole{3, 2, 1, 4, false};

    int kills = 0, torn = 0;
    for (int kill_at = 1;; ++kill_at) {
        SCOPED_TRACE("killed before change " + std::to_string(kill_at));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << start;
        std::filesystem::remove(journal);
        const int status = save_in_child(file, kill_at);
        ASSERT_TRUE(status == KILLED_STATUS || status == 0) << "the save failed: " << status;
        if (status == KILLED_STATUS) {
            ++kills;
            if (read_bytes(file) != start) ++torn;
        }

        Session session = open_database(file);
        EXPECT_EQ(SQLite::Database(file, SQLite::OPEN_READONLY)
                      .execAndGet("PRAGMA integrity_check")
                      .getString(),
                  "ok");
        const Contents found = contents_of(session, old_best);
        if (status == 0) {
            EXPECT_EQ(found, whole);
            // The round's answers are one round of their own, after the earlier one.
            const auto answers = session.select_letter_answers(1);
            ASSERT_EQ(answers.size(), 3u);
            EXPECT_EQ(answers.front().round_number, 2);
            break;
        }
        EXPECT_TRUE(found == none || found == whole) << found;
    }
    // The kills really landed inside the save, and some of them left the file itself half
    // written, for the opening to undo.
    EXPECT_GE(kills, 4);
    EXPECT_GE(torn, 1);
}

}  // namespace
}  // namespace zerbavo::database

#endif
