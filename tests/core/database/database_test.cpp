/*
 * Checks the results file from two sides: what open_database creates, upgrades or refuses, and
 * what a Session stores, reads and rolls back. The fixture gives a test a fresh folder and a path
 * in it; open_database returns a Session whose changes stay staged until commit. Separate SQLite
 * connections read what was committed, plant old or odd content and hold locks. Tests of refused
 * files compare the bytes before and after the attempt. A current file's soundness check may still
 * be running once the open returns, so reads go ahead while writes wait for its verdict.
 */
#include "core/database/database.h"

#include "core/database/leaderboard.h"

#include "support/environment.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zerbavo::database {
namespace {

// Reads raw bytes with no translation of line ends, so two results can be compared to prove that a
// file was not touched.
std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Truncates and replaces the file. The temporary stream closes at the end of the statement, so
// SQLite sees the full content afterwards.
void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

struct ColumnInfo {
    std::string name, type;
    bool not_null;
    std::string default_value;  // "" when none
    int primary_key;
    bool operator==(const ColumnInfo&) const = default;
};

// Lets gtest print a readable column when a comparison fails.
std::ostream& operator<<(std::ostream& out, const ColumnInfo& c) {
    return out << c.name << " " << c.type << (c.not_null ? " NOT NULL" : "")
               << " default=" << c.default_value << " pk=" << c.primary_key;
}

std::vector<ColumnInfo> columns_of(const std::filesystem::path& file, const std::string& table) {
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    SQLite::Statement info(db, "PRAGMA table_info(" + table + ")");
    std::vector<ColumnInfo> columns;
    while (info.executeStep()) {
        // Result column 0 is the column's index and is skipped; 1 to 5 are name, type, not-null
        // flag, default and key position.
        columns.push_back({info.getColumn(1).getString(), info.getColumn(2).getString(),
                           info.getColumn(3).getInt() != 0,
                           info.getColumn(4).isNull() ? "" : info.getColumn(4).getString(),
                           info.getColumn(5).getInt()});
    }
    return columns;
}

// What another program sees: the committed state only.
std::string scalar(const std::filesystem::path& file, const std::string& sql) {
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    SQLite::Statement statement(db, sql);
    // No row and a stored NULL both come back as the text NULL.
    if (!statement.executeStep() || statement.getColumn(0).isNull()) return "NULL";
    return statement.getColumn(0).getString();
}

// Tests that hold the file from another connection need not wait the program's 5 s.
constexpr std::chrono::milliseconds SHORT_WAIT{200};

class ResultsFile : public ::testing::Test {
protected:
    // Must stay declared before file, whose initializer uses it.
    test::TempDir folder;
    std::filesystem::path file = folder / "zerbavo.db";
};

TEST_F(ResultsFile, NewFileHoldsExactlyTheDeclaredSchema) {
    // The returned Session is dropped at once, so its connection is closed before the file is
    // inspected.
    open_database(file);
    // Names, types and order are compared as stored, so respelling or moving a column here means a
    // change of the file format.
    EXPECT_EQ(columns_of(file, "acheivements"), (std::vector<ColumnInfo>{
                                                    {"id", "INTEGER", true, "", 1},
                                                    {"name", "VARCHAR", true, "", 0},
                                                    {"student_name", "VARCHAR", false, "", 0},
                                                    {"questions", "INTEGER", false, "", 0},
                                                    {"scores", "INTEGER", false, "", 0},
                                                    {"avrage", "INTEGER", false, "", 0},
                                                    {"correct", "INTEGER", false, "", 0},
                                                    {"level", "INTEGER", false, "", 0},
                                                    {"language", "INTEGER", false, "", 0},
                                                    {"is_achievement", "BOOLEAN", false, "", 0},
                                                }));
    EXPECT_EQ(columns_of(file, "goldpoints"), (std::vector<ColumnInfo>{
                                                  {"id", "INTEGER", true, "", 1},
                                                  {"points", "INTEGER", false, "", 0},
                                              }));
    EXPECT_EQ(columns_of(file, "record_history"), (std::vector<ColumnInfo>{
                                                      {"id", "INTEGER", true, "", 1},
                                                      {"challenge_name", "VARCHAR", true, "", 0},
                                                      {"level", "INTEGER", true, "", 0},
                                                      {"language", "INTEGER", false, "", 0},
                                                      {"previous_holder", "VARCHAR", false, "", 0},
                                                      {"previous_record", "INTEGER", false, "", 0},
                                                      {"new_holder", "VARCHAR", true, "", 0},
                                                      {"new_record", "INTEGER", true, "", 0},
                                                      {"broken_at", "DATETIME", false, "", 0},
                                                  }));
    // Besides the tables only indexes of ours, over plain columns, which any reader may ignore.
    EXPECT_EQ(scalar(file,
                     "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE "
                     "type != 'table' ORDER BY name)"),
              "acheivements_current acheivements_letters letter_answers_language "
              "letter_answers_round record_history_broken_at record_history_newest");
    // Rules out views and triggers as well, which the list of names above would not tell apart
    // from indexes.
    EXPECT_EQ(
        scalar(file, "SELECT count(*) FROM sqlite_master WHERE type NOT IN ('table', 'index')"),
        "0");
    // A new file declares no defaults, unlike a migrated one, whose added columns need them to
    // fill the rows that already exist.
    EXPECT_EQ(
        scalar(
            file,
            "SELECT count(*) FROM sqlite_master WHERE sql LIKE '%DEFAULT%' OR sql LIKE '%CHECK%' "
            "OR sql LIKE '%REFERENCES%' OR sql LIKE '%AUTOINCREMENT%'"),
        "0");
    // id is the row id: a deleted newest id is handed out again.
    Session session = open_database(file);
    // Without AUTOINCREMENT SQLite hands out the largest row id plus one. The two rows get 1 and
    // 2; once 2 is removed the largest is 1, so the next row gets 2 again.
    auto first = session.add(GoldPoint{.points = 3});
    auto second = session.add(GoldPoint{.points = 3});
    EXPECT_EQ(second.id, first.id + 1);
    session.remove(second);
    EXPECT_EQ(session.add(GoldPoint{}).id, second.id);
}

TEST_F(ResultsFile, SettingUpAgainChangesNothing) {
    open_database(file).add(GoldPoint{.points = 3});
    // The session above committed nothing, so the file is as set-up left it.
    const auto before = read_bytes(file);
    open_database(file);
    // A whole-file comparison is stricter than a look at the schema: SQLite counts changes in the
    // file header, so even a write that alters no row would show.
    EXPECT_EQ(read_bytes(file), before);
}

TEST_F(ResultsFile, OlderFilesGainTheMissingColumnsAndKeepTheirRows) {
    // expected_columns is in stored order. SQLite appends an added column, so the migrated ones
    // stand at the end and not where a new file has them.
    struct Case {
        std::string what;
        std::string old_schema;
        std::string table;
        std::vector<std::string> expected_columns;
        std::string check_sql, expected;
    } cases[] = {
        {"acheivements before names, languages and achievements",
         "CREATE TABLE acheivements (id INTEGER NOT NULL, name VARCHAR NOT NULL, questions "
         "INTEGER, scores INTEGER, "
         "avrage INTEGER, correct INTEGER, level INTEGER, PRIMARY KEY (id));"
         "INSERT INTO acheivements (name, correct, level) VALUES ('تحدي الأحرف', 7, 1);",
         "acheivements",
         {"id", "name", "questions", "scores", "avrage", "correct", "level", "student_name",
          "language", "is_achievement"},
         "SELECT quote(student_name) || ' ' || language || ' ' || is_achievement FROM acheivements",
         "NULL 0 1"},
        {"no history table",
         "CREATE TABLE goldpoints (id INTEGER NOT NULL, points INTEGER, PRIMARY KEY (id));",
         "record_history",
         {"id", "challenge_name", "level", "language", "previous_holder", "previous_record",
          "new_holder", "new_record", "broken_at"},
         "SELECT count(*) FROM record_history",
         "0"},
        {"history without languages",
         "CREATE TABLE record_history (id INTEGER NOT NULL, challenge_name VARCHAR NOT NULL, level "
         "INTEGER NOT NULL, "
         "previous_holder VARCHAR, previous_record INTEGER, new_holder VARCHAR NOT NULL, "
         "new_record INTEGER NOT NULL, "
         "broken_at DATETIME, PRIMARY KEY (id));"
         "INSERT INTO record_history (challenge_name, level, new_holder, new_record) VALUES ('تحدي "
         "الحروف', 2, 'علي', 9);",
         "record_history",
         {"id", "challenge_name", "level", "previous_holder", "previous_record", "new_holder",
          "new_record", "broken_at", "language"},
         "SELECT language FROM record_history",
         "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one path, so the file of the case before has to go first. That case's
        // Session ended with its loop pass, which leaves no open handle on it.
        std::filesystem::remove(file);
        // A temporary connection: it closes at the end of the statement, before open_database gets
        // the file.
        SQLite::Database(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec(c.old_schema);

        Session session = open_database(file);
        std::vector<std::string> names;
        for (const auto& column : columns_of(file, c.table)) names.push_back(column.name);
        EXPECT_EQ(names, c.expected_columns);
        // For the first case the old row reads NULL 0 1: student_name has no default, language is
        // filled with 0 and is_achievement with 1.
        EXPECT_EQ(scalar(file, c.check_sql), c.expected);
        // Whichever table the old file had, the open must also create the ones it lacked.
        for (const char* table : {"acheivements", "goldpoints", "record_history"})
            EXPECT_FALSE(columns_of(file, table).empty()) << table;
    }
    // Migrated columns carry their defaults.
    const auto migrated = columns_of(file, "record_history");
    // Looks at the file the loop left behind, so the case about history without languages must
    // stay the last one.
    EXPECT_EQ(migrated.back(), (ColumnInfo{"language", "INTEGER", false, "0", 0}));
}

TEST_F(ResultsFile, MigratedAcheivementsDefaults) {
    SQLite::Database(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec(
            "CREATE TABLE acheivements (id INTEGER NOT NULL, name VARCHAR NOT NULL, PRIMARY KEY "
            "(id))");
    open_database(file);
    auto columns = columns_of(file, "acheivements");
    // The two old columns plus the three that are added. Others a new file has, such as correct
    // and level, are not added to a table that lacks them.
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[2], (ColumnInfo{"student_name", "VARCHAR", false, "", 0}));
    EXPECT_EQ(columns[3], (ColumnInfo{"language", "INTEGER", false, "0", 0}));
    EXPECT_EQ(columns[4], (ColumnInfo{"is_achievement", "BOOLEAN", false, "1", 0}));
}

TEST_F(ResultsFile, StoredForms) {
    using namespace std::chrono;
    // The 12345 microseconds need a leading zero to fill six digits, so a time written without
    // padding would fail below.
    const auto moment = sys_days{2024y / March / 5} + 7h + 8min + 9s + 12345us;
    Session session = open_database(file, [&] { return moment; });
    // The three rows cover a fraction, a whole number given as a double, and an is_achievement
    // that is left unset.
    session.add(Acheivment{.name = "تحدي الكلمات", .avrage = 1.5, .is_achievement = true});
    session.add(Acheivment{.name = "تحدي الكلمات", .avrage = 1.0, .is_achievement = false});
    session.add(Acheivment{.name = "تحدي الكلمات", .avrage = 0});
    auto history = session.add(
        RecordHistory{.challenge_name = "تحدي الحروف", .level = 1, .new_holder = "علي"});
    session.commit();

    // INTEGER affinity in SQLite turns 1.0 into the integer 1 but keeps 1.5 as a real, because
    // converting it would lose the fraction.
    EXPECT_EQ(
        scalar(file, "SELECT group_concat(typeof(avrage) || ':' || avrage, ' ') FROM acheivements"),
        "real:1.5 integer:1 integer:0");
    EXPECT_EQ(scalar(file,
                     "SELECT group_concat(typeof(is_achievement) || ':' || is_achievement, ' ') "
                     "FROM acheivements"),
              "integer:1 integer:0 integer:1");
    // The text is local time; compare with the platform's own rendering of the same moment.
    const std::string stored = scalar(file, "SELECT broken_at FROM record_history");
    EXPECT_EQ(stored, local_timestamp(moment));
    // Ten characters of date, a space, eight of time, a point and six digits: 10 + 1 + 8 + 1 + 6 =
    // 26.
    EXPECT_EQ(stored.size(), 26u);
    // Picks the separators at positions 4, 7, 10 and 19: two hyphens, the space and the point.
    EXPECT_EQ(
        stored.substr(4, 1) + stored.substr(7, 1) + stored.substr(10, 1) + stored.substr(19, 1),
        "-- .");
    EXPECT_EQ(stored.substr(20), "012345");
    // add returns the row as it was stored, with the time filled in, so the caller need not read
    // it back.
    EXPECT_EQ(history.broken_at, stored);
    EXPECT_EQ(scalar(file, "SELECT typeof(broken_at) FROM record_history"), "text");
}

TEST_F(ResultsFile, SessionSeesItsOwnChangesUntilRolledBack) {
    Session session = open_database(file);
    auto kept =
        session.add(Acheivment{.name = "تحدي الكلمات", .student_name = "علي", .correct = 4});
    session.commit();

    auto staged =
        session.add(Acheivment{.name = "تحدي الكلمات", .student_name = "منى", .correct = 9});
    // kept is a plain copy of the row; changing it has no effect on the file until update is
    // called.
    kept.correct = 40;
    session.update(kept);
    EXPECT_EQ(session.select().size(), 2u);
    EXPECT_EQ(session.find_acheivment(kept.id)->correct, 40);
    // scalar opens its own connection, so it still sees the one committed row with 4, neither the
    // staged 40 nor the added 9.
    EXPECT_EQ(scalar(file, "SELECT group_concat(correct) FROM acheivements"), "4")
        << "another reader";

    session.rollback();
    EXPECT_FALSE(session.in_transaction());
    auto rows = session.select();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].correct, 4);
    EXPECT_FALSE(session.find_acheivment(staged.id));

    // A rollback must not leave the Session unusable: a new change can be staged and committed
    // straight after it.
    session.add(GoldPoint{.points = 3});
    session.commit();
    EXPECT_EQ(scalar(file, "SELECT sum(points) FROM goldpoints"), "3");
}

TEST_F(ResultsFile, SelectionsJoinTheirConditions) {
    Session session = open_database(file);
    // Rows picked so that the conditions can be told apart: they differ in name, in the case of
    // the student's name, in level, in language or in is_achievement.
    const std::vector<Acheivment> rows = {
        {.name = "تحدي الأحرف",
         .student_name = "علي",
         .level = 1,
         .language = 0,
         .is_achievement = true},
        {.name = "تحدي الحروف",
         .student_name = "علي",
         .level = 1,
         .language = 0,
         .is_achievement = false},
        {.name = "تحدي الكلمات",
         .student_name = "علي",
         .level = 1,
         .language = 0,
         .is_achievement = true},
        {.name = "تحدي الحروف",
         .student_name = "Ali",
         .level = 1,
         .language = 1,
         .is_achievement = true},
        {.name = "تحدي الحروف",
         .student_name = "ali",
         .level = 2,
         .language = 0,
         .is_achievement = true},
    };
    std::vector<std::int64_t> ids;
    for (const auto& row : rows) ids.push_back(session.add(row).id);
    // The found ids are compared as a list, so these checks also require rows to come back in the
    // order they were added.
    auto ids_of = [&](const AcheivmentQuery& query) {
        std::vector<std::int64_t> found;
        for (const auto& row : session.select(query)) found.push_back(row.id);
        return found;
    };
    const std::set<std::string> letters{"تحدي الأحرف", "تحدي الحروف"};
    EXPECT_EQ(ids_of({}), ids);
    // Four of the five rows carry one of the two names; the row at index 2 does not.
    EXPECT_EQ(ids_of({.names = letters}), (std::vector{ids[0], ids[1], ids[3], ids[4]}));
    // An empty set of names matches nothing, whereas leaving names out sets no condition, as the
    // first check shows.
    EXPECT_EQ(ids_of({.names = std::set<std::string>{}}), std::vector<std::int64_t>{});
    // The names leave rows 0, 1, 3 and 4; level 1 drops 4, language 0 drops 3, and is_achievement
    // drops 1.
    EXPECT_EQ(ids_of({.names = letters, .level = 1, .language = 0, .is_achievement = true}),
              std::vector{ids[0]});
    // Names match by exact case, so the row of Ali at index 3 is not found.
    EXPECT_EQ(ids_of({.student_name = "ali"}), std::vector{ids[4]});
    EXPECT_EQ(ids_of({.student_name = "علي", .id_other_than = ids[0]}),
              (std::vector{ids[1], ids[2]}));
    // A value that looks like SQL is only ever a value.
    EXPECT_EQ(ids_of({.student_name = "x' OR '1'='1"}), std::vector<std::int64_t>{});
}

TEST_F(ResultsFile, HistoryNewestFirstPutsRowsWithoutATimeLast) {
    Session session = open_database(file);
    auto add = [&](std::optional<std::string> at) {
        return session
            .add(RecordHistory{.challenge_name = "تحدي الكلمات",
                               .level = 1,
                               .new_holder = "علي",
                               .new_record = 1,
                               .broken_at = at})
            .id;
    };
    const auto old_row = add("2024-01-01 10:00:00.000000");
    const auto untimed = add(std::nullopt);
    const auto new_row = add("2025-06-01 09:00:00.000000");
    // The commit has to come first: until then the other connection below could neither see the
    // rows nor get the write lock.
    session.commit();
    // Rows the program itself writes always get a time; blank one out as an old file would have it.
    SQLite::Database(file, SQLite::OPEN_READWRITE)
        .exec("UPDATE record_history SET broken_at = NULL WHERE id = " + std::to_string(untimed));
    auto newest_first = [&] {
        std::vector<std::int64_t> order;
        for (const auto& row : session.select_history({.newest_first = true}))
            order.push_back(row.id);
        return order;
    };
    EXPECT_EQ(newest_first(), (std::vector{new_row, old_row, untimed}));
    EXPECT_FALSE(session.in_transaction()) << "a read leaves no transaction behind";
    // Inside an open transaction its own rows are read too; of two at one time the later first.
    const auto same_time = add("2025-06-01 09:00:00.000000");
    // same_time equals new_row in its time but has the higher id, which puts it first.
    EXPECT_EQ(newest_first(), (std::vector{same_time, new_row, old_row, untimed}));
    EXPECT_TRUE(session.in_transaction());
    session.rollback();
}

// The open must fail with a StoreError whose text holds both the path and the Arabic words for the
// results file. ADD_FAILURE records a failure without throwing, so an open that succeeds isn't
// mistaken for an error.
void expect_store_error_naming(const std::filesystem::path& file) {
    try {
        open_database(file);
        ADD_FAILURE() << "opened";
    } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("ملف النتائج"), std::string::npos) << error.what();
    }
}

TEST_F(ResultsFile, FilesThatAreNoDatabaseAreReportedAndLeftAsTheyWere) {
    // The first content has no SQLite header at all. The second starts with the correct 16-byte
    // magic, its zero byte kept by the explicit length, and goes on with 84 bytes of filler to the
    // full 100-byte header, so a test of the magic alone would let it through.
    const std::string cases[] = {
        std::string(3000, 'x') + "\n\x01\x02 garbage",
        std::string("SQLite format 3\0", 16) + std::string(84, '\x7f'),
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 16));
        write_bytes(file, bytes);
        expect_store_error_naming(file);
        // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print the whole binary content.
        EXPECT_TRUE(read_bytes(file) == bytes) << "the file was changed";
        // A journal left beside the file would mean that a write had been started.
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
    }
}

TEST_F(ResultsFile, AFileHeldByAnotherProgramIsReportedAsInUseAndLeftAsItWas) {
    // The file is given an older shape on purpose. A current one would need no write at the open
    // and so would not run into the lock.
    SQLite::Database other(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    other.exec(
        "CREATE TABLE acheivements (id INTEGER NOT NULL, name VARCHAR NOT NULL, PRIMARY KEY (id))");
    const auto before = read_bytes(file);
    // Another program is writing: reading works, adding the missing tables cannot.
    other.exec("BEGIN IMMEDIATE");
    try {
        // The empty second argument stands in the place of the clock that other tests pass; the
        // third shortens the wait for the lock.
        open_database(file, {}, SHORT_WAIT);
        ADD_FAILURE() << "opened";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.file_in_use());
        const std::string message = error.what();
        EXPECT_NE(message.find("مستخدم الآن من برنامج آخر"), std::string::npos) << message;
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    }
    // Releases the lock with nothing changed, so a difference found below could come only from the
    // failed open.
    other.exec("ROLLBACK");
    EXPECT_TRUE(read_bytes(file) == before) << "the file was changed";
    // A missing table shows as zero columns, which proves that the set-up did not get half way.
    EXPECT_EQ(columns_of(file, "goldpoints").size(), 0u);
}

TEST_F(ResultsFile, AnotherProgramsTablesOfOurNamesAreRefusedAndLeftAsTheyWere) {
    // Several of these tables have our names but a shape no upgrade explains, and others have no
    // table of ours. The open has to recognise both before it adds anything, because adding tables
    // would change a file that belongs to another program.
    const struct {
        const char* what;
        const char* schema;
    } cases[] = {
        {"a column we never had",
         "CREATE TABLE acheivements (id INTEGER PRIMARY KEY, name TEXT, email TEXT)"},
        {"no id", "CREATE TABLE goldpoints (points INTEGER)"},
        {"a column name in another case",
         "CREATE TABLE record_history (id INTEGER PRIMARY KEY, Challenge_Name TEXT)"},
        {"none of our tables", "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT)"},
        {"only an index",
         "CREATE TABLE t (x); CREATE INDEX i ON t (x); DROP TABLE t;"
         "CREATE VIEW v AS SELECT 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        SQLite::Database(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec(c.schema);
        const auto before = read_bytes(file);
        try {
            open_database(file);
            ADD_FAILURE() << "opened";
        } catch (const StoreError& error) {
            // The message must call the format unknown, which is a different message from the one
            // for a damaged file or one in use.
            const std::string message = error.what();
            EXPECT_NE(message.find("ليس بالصيغة التي يعرفها البرنامج"), std::string::npos)
                << message;
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        }
        EXPECT_TRUE(read_bytes(file) == before) << "the file was changed";
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
    }
}

// A file of ours with `rounds` rows, closed.
void make_results(const std::filesystem::path& file, int rounds) {
    // The Session ends with this function, so callers may read or overwrite the bytes afterwards.
    Session session = open_database(file);
    for (int i = 0; i < rounds; ++i)
        session.add(Acheivment{.name = "تحدي الأحرف",
                               .student_name = "سارة " + std::to_string(i),
                               .questions = i,
                               .scores = 90,
                               .correct = i,
                               .level = 1});
    session.commit();
}

TEST_F(ResultsFile, ADamagedFileIsRefusedAndNeverWritten) {
    // Enough rows to spread the table over many pages, which the damage below is placed in.
    make_results(file, 2000);
    const std::string sound = read_bytes(file);
    // Guards the offsets below, which assume pages of 4096 bytes and reach past the sixth page.
    // With a smaller file the damage could land outside it, so the test stops here.
    ASSERT_GT(sound.size(), 8u * 4096);
    // The first page, which SQLite reads at open, stays whole each time.
    // A page that holds rows (the last but one): garbage in an empty page's free space harms
    // nothing.
    std::string garbled_page = sound;
    // The offset of the last page but one. In a file of 40 pages this is 38 * 4096, the start of
    // page 39 when counted from 1.
    const std::size_t full_page = (sound.size() / 4096 - 2) * 4096;
    // Starts 100 bytes into the page, so its header stays intact and the damage lies in the
    // content.
    for (std::size_t i = full_page + 100; i < full_page + 1100; ++i) garbled_page[i] = '\x5a';
    std::string cut_header = sound;
    // Byte 3 * 4096 is where the fourth page begins. A b-tree page has its header there, 8 or 12
    // bytes long, so these 12 bytes cover either kind.
    for (std::size_t i = 3 * 4096; i < 3 * 4096 + 12; ++i) cut_header[i] = '\xff';
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a page of garbage", garbled_page},
        {"a page header overwritten", cut_header},
        {"cut short", sound.substr(0, 6 * 4096)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(file, c.bytes);
        // The error may come from the open itself or from the wait for the verdict; both must give
        // the same message.
        try {
            // A current file is checked after the open, before the first write.
            open_database(file).wait_for_soundness();
            ADD_FAILURE() << "opened";
        } catch (const StoreError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("ملف النتائج تالف"), std::string::npos) << message;
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        }
        EXPECT_TRUE(read_bytes(file) == c.bytes) << "the file was changed";
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
    }
    // With the original bytes back at the same path the file opens again, so the refusals depended
    // on the content alone.
    write_bytes(file, sound);
    EXPECT_EQ(open_database(file).select().size(), 2000u);
}

TEST_F(ResultsFile, DamageOnlyTheCheckFindsStopsEveryWriteAndTheFileStaysWhole) {
    // Ten times the rows of the test before, so that the check takes longer and the add below will
    // probably meet it still running.
    make_results(file, 20000);
    // An index's root page: the open reads only the schema, but a saved round writes into it.
    const int root = std::stoi(
        scalar(file, "SELECT rootpage FROM sqlite_master WHERE name = 'acheivements_letters'"));
    std::string damaged = read_bytes(file);
    // SQLite counts pages from 1, so page root begins at (root - 1) * 4096; a root page of 5
    // begins at byte 16384.
    for (std::size_t i = (root - 1) * 4096u; i < (root - 1) * 4096u + 12; ++i) damaged[i] = '\xff';
    write_bytes(file, damaged);

    Session session = open_database(file);
    // The highest id, equal to the number of rows because they were added to a new file one after
    // another.
    EXPECT_EQ(session.acheivment_ids().second, 20000);  // reads need no verdict
    // Most likely still checking: the save waits for the verdict.
    try {
        session.add(Acheivment{.name = "تحدي الأحرف", .student_name = "علي", .level = 1});
        ADD_FAILURE() << "written";
    } catch (const StoreError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("ملف النتائج تالف"), std::string::npos) << message;
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    }
    // The verdict stays with the Session. The calls after it fail for the same reason, whether
    // they begin a transaction or delete rows, and no transaction is left open.
    EXPECT_EQ(session.soundness(), Session::Soundness::damaged);
    EXPECT_THROW(session.begin(), StoreError);
    EXPECT_THROW(session.delete_all(Table::acheivements), StoreError);
    EXPECT_FALSE(session.in_transaction());
    // Assigning another Session ends the old one and closes its file, so the bytes below also
    // cover whatever closing might write.
    session = Session(folder / "other.db");
    EXPECT_TRUE(read_bytes(file) == damaged) << "the file was changed";
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
}

TEST_F(ResultsFile, ASoundCurrentFileIsCheckedAfterTheOpenAndWritesGoOn) {
    make_results(file, 2000);
    Session session = open_database(file);
    // This add has to wait for the verdict and then go through, the counterpart of the damaged
    // file above.
    session.add(Acheivment{.name = "تحدي الأحرف", .student_name = "علي", .level = 1});
    session.commit();
    EXPECT_EQ(session.soundness(), Session::Soundness::sound);
    EXPECT_EQ(scalar(file, "SELECT count(*) FROM acheivements"), "2001");
    // Ended while checking: the check is stopped, not waited out.
    make_results(folder / "second.db", 2000);
    // Goes out of scope right after the open, while the check may still be running. Its end must
    // stop the check before the fixture removes the folder.
    Session checking = open_database(folder / "second.db");
}

#ifndef _WIN32
// What open_database says to a user who may not write (root may write anywhere): run in a child
// process as nobody.
std::string open_as_nobody(const std::filesystem::path& file) {
    int out[2];
    // The pipe carries the child's message back to the parent, because a forked process shares no
    // memory with it that either could write for the other.
    if (pipe(out) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        std::string said = "opened";
        // A process that isn't root keeps its user. For root the group is changed first, since
        // after setuid it would no longer have the right to do so.
        if (geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0)) {
            try {
                open_database(file);
            } catch (const StoreError& error) {
                said = error.what();
            }
        } else {
            said = "could not become nobody";
        }
        // _exit skips the exit handlers and the stdio buffers copied by fork, so the child does
        // not run the test program's clean-up or print its output twice.
        if (write(out[1], said.data(), said.size()) < 0) _exit(1);
        _exit(0);
    }
    // The parent has to close its own writing end, or the read below would never see the end of
    // the data and would hang.
    close(out[1]);
    std::string said;
    char buffer[4096];
    // Collects the text piece by piece; read returns 0 once the child has ended and a negative
    // number on failure, and both end the loop.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    close(out[0]);
    // Reaps the child. Its exit status is not looked at: a child that failed early has sent no
    // text, and the caller's search for the expected words fails.
    waitpid(child, nullptr, 0);
    return said;
}

TEST_F(ResultsFile, AReadOnlyFileOrFolderIsSaidToBeSo) {
    namespace fs = std::filesystem;
    using fs::perms;
    make_results(file, 3);
    const std::string before = read_bytes(file);
    // The child may run as another user than the one who made the folder, so others need access to
    // it.
    fs::permissions(folder.path(), perms::all);
    const struct {
        const char* what;
        perms file_perms;
        perms folder_perms;
        bool file_exists;
        std::string said;
    } cases[] = {
        {"a read-only file", perms::owner_read | perms::group_read | perms::others_read, perms::all,
         true, "ملف النتائج للقراءة فقط"},
        {"a read-only folder", perms::all,
         perms::owner_all | perms::others_read | perms::others_exec, true,
         "مجلد ملف النتائج للقراءة فقط"},
        {"no file yet in a read-only folder", perms::all,
         perms::owner_all | perms::others_read | perms::others_exec, false,
         "مجلد ملف النتائج للقراءة فقط"},
        {"both writable", perms::all, perms::all, true, "opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes back the folder rights of the case before, so that the file can be rewritten or
        // removed for this one.
        fs::permissions(folder.path(), perms::all);
        write_bytes(file, before);
        if (!c.file_exists) fs::remove(file);
        if (c.file_exists) fs::permissions(file, c.file_perms);
        // Comes last, after the file has been written and given its rights, because the folder may
        // refuse changes from here on.
        fs::permissions(folder.path(), c.folder_perms);
        const std::string said = open_as_nobody(file);
        // Restored before the checks, so that a failing one can't leave behind a folder that the
        // fixture is unable to delete.
        fs::permissions(folder.path(), perms::all);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (c.file_exists && c.said != "opened") {
            EXPECT_TRUE(read_bytes(file) == before) << "the file was changed";
        }
        // An open that failed must not have created the missing file, nor removed one that was
        // there.
        EXPECT_EQ(fs::exists(file), c.file_exists);
    }
}
#else
TEST_F(ResultsFile, AReadOnlyFileIsSaidToBeSo) {
    if (test::under_wine())
        GTEST_SKIP() << "Wine (run as root here) opens a read-only file for writing all the same";
    // Windows keeps no write bit on folders: only a file can be marked read-only.
    namespace fs = std::filesystem;
    make_results(file, 3);
    const std::string before = read_bytes(file);
    // On Windows removing the write permission sets the file's read-only attribute.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::remove);
    try {
        open_database(file);
        ADD_FAILURE() << "opened";
    } catch (const StoreError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("ملف النتائج للقراءة فقط"), std::string::npos) << message;
    }
    // Windows does not delete a read-only file, so the attribute has to go before the fixture
    // clears its folder.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(read_bytes(file) == before) << "the file was changed";
}
#endif

TEST_F(ResultsFile, TablesOfOtherFeaturesAndOlderShapesOfOursAreAccepted) {
    // A table of another feature is accepted here because one of ours stands beside it; a file
    // with foreign tables alone is refused in an earlier test.
    SQLite::Database(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec(
            "CREATE TABLE lesson_progress (unit INTEGER, done BOOLEAN);"
            "CREATE TABLE acheivements (id INTEGER NOT NULL, name VARCHAR NOT NULL, correct "
            "INTEGER, "
            "PRIMARY KEY (id));");
    // Keeps the stored CREATE text, so that the comparison after the open would show a column
    // added to a table that isn't ours.
    const std::string other_table =
        scalar(file, "SELECT sql FROM sqlite_master WHERE name = 'lesson_progress'");
    Session session = open_database(file);
    EXPECT_EQ(scalar(file, "SELECT sql FROM sqlite_master WHERE name = 'lesson_progress'"),
              other_table);
    // Three old columns and the three that the upgrade adds.
    EXPECT_EQ(columns_of(file, "acheivements").size(), 6u);

    // An empty file, as a failed first start may leave, becomes ours.
    const auto empty = folder / "empty.db";
    // Creates a file of zero bytes, which SQLite takes for an empty database, so it has to be set
    // up like a new one and not refused as garbage.
    write_bytes(empty, "");
    open_database(empty);
    EXPECT_EQ(columns_of(empty, "goldpoints").size(), 2u);
}

TEST_F(ResultsFile, MissingIndexesAreMadeWhenTheFileCanTakeThemAndNeverStopTheStart) {
    const auto indexes = [&] {
        return scalar(file, "SELECT count(*) FROM sqlite_master WHERE type = 'index'");
    };
    // The history newest first, read in one pass with its index and sorted by SQLite without
    // it, in the order of the read that takes the ids first: ties, no time and a text.
    const auto same_history_order = [](Session& session) {
        // Rows handed over one at a time must come in the same order as the rows of
        // select_history, so the two ways of reading can be exchanged whether the index is there
        // or not.
        std::vector<RecordHistory> streamed;
        session.each_history_newest_first(
            [&](const RecordHistory& row) { streamed.push_back(row); });
        EXPECT_EQ(streamed, session.select_history({.newest_first = true}));
    };
    {
        Session session = open_database(file);
        session.add(
            Acheivment{.name = "تحدي الأحرف", .student_name = "علي", .correct = 4, .level = 1});
        // Two equal times test the tie, which the id decides. The empty text and the words that
        // are no date test that texts are ordered as they stand, without being parsed.
        for (const char* time : {"2024-01-02 10:00:00.000000", "", "قبل زمن",
                                 "2024-01-02 10:00:00.000000", "2023-05-01 08:00:00.000000"})
            session.add(RecordHistory{.challenge_name = "تحدي الحروف", .level = 1,
                                      .new_holder = "علي", .new_record = 4, .broken_at = time});
        // Added without a time, it would get the current one. The update below blanks it, and
        // finds the row by its level 2, which no other row has.
        RecordHistory untimed{.challenge_name = "تحدي الحروف", .level = 2, .new_holder = "سارة"};
        session.add(untimed);
        session.commit();
        SQLite::Database(file, SQLite::OPEN_READWRITE)
            .exec("UPDATE record_history SET broken_at = NULL WHERE level = 2");
        // The first pass, with the indexes in place; the next one runs after they have been
        // dropped.
        same_history_order(session);
    }
    // As a file from an older program, or one whose indexes another tool dropped.
    SQLite::Database other(file, SQLite::OPEN_READWRITE);
    // These are the six names that the schema test lists. A new index has to be added in both
    // places, and to the count at the end.
    other.exec(
        "DROP INDEX acheivements_current; DROP INDEX letter_answers_round; "
        "DROP INDEX record_history_broken_at; DROP INDEX acheivements_letters; "
        "DROP INDEX letter_answers_language; DROP INDEX record_history_newest");
    // Another program is writing: the file opens and reads as it is, without them.
    other.exec("BEGIN IMMEDIATE");
    {
        // Missing tables under the same kind of lock stop the open in an earlier test. Missing
        // indexes must not, since they change the speed of a read and not its result.
        Session session = open_database(file, {}, SHORT_WAIT);
        // The file holds a single round, so one student is the whole list.
        EXPECT_EQ(get_best_students(session).size(), 1u);
        same_history_order(session);
        EXPECT_EQ(indexes(), "0");
    }
    other.exec("ROLLBACK");
    // The next start makes them.
    Session session = open_database(file);
    // The lock is gone, so this open can write and puts back the six that were dropped.
    EXPECT_EQ(indexes(), "6");
    EXPECT_EQ(get_best_students(session).size(), 1u);
}

TEST_F(ResultsFile, TotalsCountWholeNumbersOnlyAndStayExactPast64Bits) {
    // Held in 128 bits so that the expected sums don't overflow themselves: 2 * most + 1 is
    // 18446744073709551615, about twice what 64 signed bits can hold.
    constexpr __int128 most = std::numeric_limits<std::int64_t>::max();
    constexpr __int128 least = std::numeric_limits<std::int64_t>::min();
    // SQLite keeps a text or a fraction in an INTEGER column when it can't convert it without
    // loss. The sums must skip these: 3, 'many' and 1.5 add up to 3, not to 4.5 and not to a
    // rounded 5.
    const struct {
        const char* what;
        const char* questions;  // SQL values of three rows
        const char* points;
        __int128 questions_sum, points_sum;
    } cases[] = {
        {"whole numbers and nulls", "(3), (NULL), (4)", "(3), (NULL), (3)", 7, 6},
        {"texts and fractions count as 0", "(3), ('many'), (1.5)", "('x'), (2.5), (3)", 3, 3},
        {"past 64 bits", "(9223372036854775807), (9223372036854775807), (1)",
         "(9223372036854775807), (1), (1)", 2 * most + 1, most + 2},
        {"past 64 bits downwards, a fraction beside them",
         "(-9223372036854775808), (-9223372036854775808), (1.5)", "(0), (0), (0)", 2 * least, 0},
    };
    // gtest cannot print 128 bits.
    const auto shown = [](__int128 n) { return std::to_string(static_cast<double>(n)); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh file for the case, so that rows of the one before don't enter its sums.
        std::filesystem::remove(file);
        Session session = open_database(file);
        // A second connection plants the values as raw SQL, because the typed fields of a row
        // could not hold a text or a fraction. The Session is idle here and holds no lock against
        // it.
        SQLite::Database db(file, SQLite::OPEN_READWRITE);
        // SQLite names the first column of a VALUES list column1, which lets one statement turn
        // the list into rows.
        db.exec(std::string("INSERT INTO acheivements (name, questions) SELECT 'تحدي الكلمات', "
                            "column1 FROM (VALUES ") +
                c.questions + ")");
        db.exec(std::string("INSERT INTO goldpoints (points) SELECT column1 FROM (VALUES ") +
                c.points + ")");
        const auto totals = session.round_totals({"تحدي الكلمات"});
        // Rows are counted whatever they hold, so one with NULL or a text in questions is still a
        // round.
        EXPECT_EQ(totals.rounds, 3);
        EXPECT_EQ(totals.rounds_named, 3);
        EXPECT_TRUE(totals.questions == c.questions_sum) << shown(totals.questions);
        // No case fills in scores, so this covers a sum over nothing but NULLs, which must be 0.
        EXPECT_TRUE(totals.scores == 0) << shown(totals.scores);
        const __int128 points = session.gold_point_total();
        EXPECT_TRUE(points == c.points_sum) << shown(points);
    }
}

TEST_F(ResultsFile, StoredIntegersAreReadAsTheyAreOrAsAbsentWhenUnusable) {
    Session session = open_database(file);
    SQLite::Database other(file, SQLite::OPEN_READWRITE);
    // The first row holds whole numbers too wide for 32 bits, while the second has a text, a
    // fraction, a real too large for 64 bits, a blob and a NULL where a whole number belongs. Raw
    // SQL is needed to plant them.
    other.exec(
        "INSERT INTO acheivements (id, name, correct, questions, scores, level, language, "
        "is_achievement) VALUES "
        "(1, 'تحدي الكلمات', -2147483649, 4294967296, 9223372036854775807, 4294967297, "
        "4294967297, 1),"
        "(2, 'b', 'many', 2.5, 1e30, x'01', NULL, 'yes');"
        "INSERT INTO goldpoints (points) VALUES (-9223372036854775808);"
        "INSERT INTO record_history (challenge_name, level, new_holder, new_record, "
        "previous_record) VALUES ('c', 4294967298, 'x', 'lots', 2147483648);");
    const auto rows = session.select();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].correct, -2147483649LL);
    EXPECT_EQ(rows[0].questions, 4294967296LL);
    EXPECT_EQ(rows[0].scores, INT64_MAX);
    EXPECT_EQ(rows[0].level, 4294967297LL);
    EXPECT_EQ(rows[0].language, 4294967297LL);
    // Cut to 32 bits it would have been a level 1 champion in English.
    EXPECT_TRUE(get_keyboard_champions(session).empty());
    // The whole row is compared, so the unusable questions, scores and level, which aren't listed
    // here, must equal what a new Acheivment has.
    EXPECT_EQ(rows[1], (Acheivment{.id = 2,
                                   .name = "b",
                                   .correct = std::nullopt,
                                   .language = std::nullopt,
                                   .is_achievement = std::nullopt}));
    EXPECT_EQ(session.select_goldpoints().at(0).points, INT64_MIN);
    const auto history = session.select_history().at(0);
    // This is 2^32 + 2, which would have turned into level 2 if cut to 32 bits.
    EXPECT_EQ(history.level, 4294967298LL);
    EXPECT_EQ(history.new_record, 0) << "a NOT NULL count that is no number counts as 0";
    EXPECT_EQ(history.previous_record, 2147483648LL);

    // Writing a row back keeps its wide values: nothing is cut to 32 bits on the way.
    auto first = rows[0];
    first.is_achievement = false;
    session.update(first);
    session.commit();
    EXPECT_EQ(scalar(file,
                     "SELECT correct || ' ' || questions || ' ' || level FROM acheivements "
                     "WHERE id = 1"),
              "-2147483649 4294967296 4294967297");
}

TEST_F(ResultsFile, AFileThatCannotBeOpenedIsReported) {
    // The first path lies in a folder that doesn't exist, the second is itself a folder.
    for (const auto& bad : {folder / "missing" / "zerbavo.db", folder.path()}) {
        SCOPED_TRACE(bad.string());
        try {
            open_database(bad);
            ADD_FAILURE() << "opened";
        } catch (const StoreError& error) {
            EXPECT_NE(std::string(error.what()).find(bad.string()), std::string::npos)
                << error.what();
        }
    }
    // The failed open must not create the parent folder on its way.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST_F(ResultsFile, AFailedUnitOfWorkIsRolledBackAndTheSessionGoesOn) {
    Session session = open_database(file, {}, SHORT_WAIT);
    // One committed point of 3 as a baseline, which the totals after the failure are measured
    // against.
    session.add(GoldPoint{.points = 3});
    session.commit();
    {
        // Another program holding the file shut: the write cannot get its lock.
        SQLite::Database other(file, SQLite::OPEN_READWRITE);
        // An exclusive lock shuts out other connections until this one closes at the end of the
        // block, which also rolls its transaction back. The checks after the block therefore read
        // freely.
        other.exec("BEGIN EXCLUSIVE");
        try {
            // The caller gives the sentence for the user and the work to do. The two rows belong
            // together: either both are saved or neither.
            run_unit_of_work(session, "تعذر حفظ نتيجة الجولة الآن.", [&] {
                session.add(Acheivment{.name = "تحدي الكلمات", .correct = 5});
                session.add(GoldPoint{.points = 3});
            });
            ADD_FAILURE() << "saved";
        } catch (const StoreError& error) {
            // The caller's sentence comes first and the reason follows on a line of its own.
            // Further information is kept apart in detail().
            EXPECT_STREQ(error.what(),
                         "تعذر حفظ نتيجة الجولة الآن.\nملف النتائج مستخدم الآن من برنامج آخر.");
            EXPECT_FALSE(error.detail().empty());
        }
        // The rollback comes from run_unit_of_work, as nothing in this test calls it.
        EXPECT_FALSE(session.in_transaction());
    }
    // Still one point row with the sum 3; had the failed unit been kept in part, this could read
    // 2/6.
    EXPECT_EQ(scalar(file, "SELECT count(*) || '/' || sum(points) FROM goldpoints"), "1/3");
    EXPECT_TRUE(session.select().empty());

    // No commit is called here, yet another connection sees the row below, so the unit commits
    // when its work returns.
    run_unit_of_work(session, "x",
                     [&] { session.add(Acheivment{.name = "تحدي الكلمات", .correct = 5}); });
    EXPECT_EQ(scalar(file, "SELECT count(*) FROM acheivements"), "1");
}

TEST_F(ResultsFile, AddColumnTakesOnlyPlainNames) {
    open_database(file);
    // The names become part of the SQL text, where they can't be bound as values. The table and
    // the type are both tested, and a bad one raises invalid_argument, not a StoreError.
    EXPECT_THROW(add_column_if_missing(file, "goldpoints; DROP TABLE acheivements", "x", "INTEGER"),
                 std::invalid_argument);
    EXPECT_THROW(
        add_column_if_missing(file, "goldpoints", "x", "INTEGER); DROP TABLE acheivements; --"),
        std::invalid_argument);
    add_column_if_missing(file, "goldpoints", "note", "VARCHAR");
    // The repeated call finds the column and does nothing, so the table ends with its two own
    // columns and one note.
    add_column_if_missing(file, "goldpoints", "note", "VARCHAR");
    EXPECT_EQ(columns_of(file, "goldpoints").size(), 3u);
}

}  // namespace
}  // namespace zerbavo::database
