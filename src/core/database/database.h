#pragma once
// The results file: its rows, its one session, and its set-up at start-up.
//
// Errors: every operation that touches the file throws StoreError on failure. Its what() is an
// Arabic sentence fit for an error box titled "خطأ"; detail() keeps SQLite's own text. A failed
// unit of work (run_unit_of_work) has already been rolled back when the error arrives, so the
// session stays usable and nothing committed before is lost.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zerbavo::database {

class StoreError : public std::runtime_error {
public:
    StoreError(const std::string& message, std::string detail)
        : std::runtime_error(message), detail_(std::move(detail)) {}
    const std::string& detail() const noexcept { return detail_; }

private:
    std::string detail_;
};

// One finished round. The defaults are the ones the program fills in for a field left unset.
struct Acheivment {
    std::int64_t id = 0;  // 0 until stored
    std::string name{};   // the stored challenge name
    std::optional<std::string> student_name{};
    std::optional<int> questions{};
    std::optional<int> scores{};
    // Declared INTEGER: a whole value is stored as an integer, a fractional one as a real.
    std::optional<double> avrage{};
    std::optional<int> correct = 0;
    std::optional<int> level{};
    std::optional<int> language = 0;
    std::optional<bool> is_achievement = true;

    bool operator==(const Acheivment&) const = default;
};

// One gold-point award.
struct GoldPoint {
    std::int64_t id = 0;
    std::optional<int> points = 0;

    bool operator==(const GoldPoint&) const = default;
};

// One broken record.
struct RecordHistory {
    std::int64_t id = 0;
    std::string challenge_name{};  // canonical
    int level = 0;
    std::optional<int> language = 0;
    std::optional<std::string> previous_holder{};
    std::optional<int> previous_record{};
    std::string new_holder{};
    int new_record = 0;
    // Local time "YYYY-MM-DD HH:MM:SS.ffffff"; left unset, the session's clock fills it in on
    // insert.
    std::optional<std::string> broken_at{};

    bool operator==(const RecordHistory&) const = default;
};

enum class Table { acheivements, goldpoints, record_history };

// Conditions on `acheivements`, joined by AND; an unset one does not narrow. A set matches a
// value that is one of its members (an empty set matches nothing).
struct AcheivmentQuery {
    std::optional<std::set<std::string>> names{};
    std::optional<int> level{};
    std::optional<int> language{};
    std::optional<std::string> student_name{};
    std::optional<bool> is_achievement{};
    std::optional<std::int64_t> id_other_than{};
};

struct RecordHistoryQuery {
    std::optional<std::set<std::string>> challenge_names{};
    std::optional<int> level{};
    std::optional<int> language{};
    std::optional<int> new_record{};
    std::optional<std::string> new_holder{};
    // Newest broken_at first, rows without a time last; otherwise ascending id.
    bool newest_first = false;
};

// "YYYY-MM-DD HH:MM:SS.ffffff" in local time, so that text order is time order.
std::string local_timestamp(std::chrono::system_clock::time_point when);

// The one connection of the run. Changes are written at once inside an open transaction
// (so every select sees them and new rows have their ids) and last only once committed; a
// rollback discards everything since the last commit. Rows are plain values: after a rollback,
// read again rather than trusting a copy. Not for use from more than one thread.
class Session {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Opens the file, creating it when missing, and touches nothing in it. `clock` (default:
    // the system clock) stamps new history rows.
    explicit Session(const std::filesystem::path& file, Clock clock = {});
    // Discards what was not committed.
    ~Session();
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;

    const std::filesystem::path& file() const;

    // Each returns the row as stored: its new id, and for history its time.
    Acheivment add(Acheivment row);
    GoldPoint add(GoldPoint row);
    RecordHistory add(RecordHistory row);

    // Writes every field of the row with the row's id.
    void update(const Acheivment& row);
    void update(const GoldPoint& row);
    void update(const RecordHistory& row);

    void remove(const Acheivment& row);
    void remove(const GoldPoint& row);
    void remove(const RecordHistory& row);
    void delete_all(Table table);

    std::vector<Acheivment> select(const AcheivmentQuery& query = {});
    std::vector<RecordHistory> select_history(const RecordHistoryQuery& query = {});
    std::vector<GoldPoint> select_goldpoints();
    std::optional<Acheivment> find_acheivment(std::int64_t id);

    // Changes reach the file as they are made, so there is nothing to flush; kept so callers
    // can say where they need the ids.
    void flush() {}
    void commit();
    // Never throws: a failed rollback leaves SQLite's own recovery to the next statement.
    void rollback() noexcept;
    bool in_transaction() const;

    std::chrono::system_clock::time_point now() const;

private:
    friend Session open_database(const std::filesystem::path& file, Clock clock);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Runs `work` and commits, as one unit of work. When anything in it fails the session is rolled
// back and StoreError(failure_message) is thrown, the original text kept in detail().
void run_unit_of_work(Session& session, std::string_view failure_message,
                      const std::function<void()>& work);

// On a connection of its own: appends the column to the table unless a column of that exact
// name is there, and commits at once. Names are plain identifiers fixed by the caller.
void add_column_if_missing(const std::filesystem::path& file, std::string_view table_name,
                           std::string_view column_name, std::string_view column_definition);

// Opens the results file (creating it when missing), creates the missing tables and runs the
// migrations. A file that cannot be opened, is no database or cannot be brought up to date
// gives StoreError naming the file, and is never deleted, recreated or emptied.
Session open_database(const std::filesystem::path& file, Session::Clock clock = {});

// The run's session: set up once at start-up, then reached through session().
Session& setup(const std::filesystem::path& file);
Session& session();

}  // namespace zerbavo::database
