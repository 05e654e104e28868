#pragma once
// The results file: its rows, and the session that reads and writes them.
//
// Errors: every operation that touches the file throws StoreError on failure. Its what() is an
// Arabic sentence fit for an error box titled "خطأ"; detail() keeps SQLite's own text. A failed
// unit of work (run_unit_of_work) has already been rolled back when the error arrives, so the
// session stays usable, nothing committed before is lost, and the same work can be tried again.
//
// Another program may hold the file (a backup, a sync tool, a second copy of this one): every
// connection waits up to LOCK_WAIT for its lock before it gives up with file_in_use() set.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zerbavo::database {

class StoreError : public std::runtime_error {
public:
    StoreError(const std::string& message, std::string detail, bool file_in_use = false)
        : std::runtime_error(message), detail_(std::move(detail)), file_in_use_(file_in_use) {}
    const std::string& detail() const noexcept { return detail_; }
    // Another connection held the file past the wait; trying again later may well succeed.
    bool file_in_use() const noexcept { return file_in_use_; }

private:
    std::string detail_;
    bool file_in_use_;
};

// How long a connection waits for a lock that another one holds.
inline constexpr std::chrono::milliseconds LOCK_WAIT{5000};

// One finished round. The defaults are the ones the program fills in for a field left unset.
struct Acheivment {
    std::int64_t id = 0;  // 0 until stored
    std::string name{};   // the stored challenge name
    std::optional<std::string> student_name{};
    // Whole numbers are read as the 64-bit values SQLite stores; a value that is no whole number
    // (text, a fraction) reads as absent.
    std::optional<std::int64_t> questions{};
    std::optional<std::int64_t> scores{};
    // Declared INTEGER: a whole value is stored as an integer, a fractional one as a real.
    std::optional<double> avrage{};
    std::optional<std::int64_t> correct = 0;
    std::optional<std::int64_t> level{};
    std::optional<std::int64_t> language = 0;
    std::optional<bool> is_achievement = true;

    bool operator==(const Acheivment&) const = default;
};

// One gold-point award.
struct GoldPoint {
    std::int64_t id = 0;
    std::optional<std::int64_t> points = 0;

    bool operator==(const GoldPoint&) const = default;
};

// One broken record.
struct RecordHistory {
    std::int64_t id = 0;
    std::string challenge_name{};  // canonical
    std::int64_t level = 0;        // NOT NULL columns: a value that is no whole number reads as 0
    std::optional<std::int64_t> language = 0;
    std::optional<std::string> previous_holder{};
    std::optional<std::int64_t> previous_record{};
    std::string new_holder{};
    std::int64_t new_record = 0;
    // Local time "YYYY-MM-DD HH:MM:SS.ffffff"; left unset, the session's clock fills it in on
    // insert.
    std::optional<std::string> broken_at{};

    bool operator==(const RecordHistory&) const = default;
};

// One judged answer to a letter: of a letters round, a guide's assessment or the hard letters
// drill. Answers asked together share their `round_number`.
struct LetterAnswer {
    std::int64_t id = 0;
    std::int64_t round_number = 0;
    std::string source{};  // "round", "guide" or "drill"
    std::int64_t language = 0;
    std::string asked{};
    std::string typed{};
    bool correct = false;
    // Local time as in record_history; left unset, the session's clock fills it in on insert.
    std::optional<std::string> answered_at{};
    // Which try at the item this was: 1 the first, 2 and on the retries; absent (rows stored
    // before it was kept) when not known.
    std::optional<std::int64_t> attempt{};

    bool operator==(const LetterAnswer&) const = default;
};

enum class Table { acheivements, goldpoints, record_history, letter_answers };

// Conditions on `acheivements`, joined by AND; an unset one does not narrow. A set matches a
// value that is one of its members (an empty set matches nothing).
struct AcheivmentQuery {
    std::optional<std::set<std::string>> names{};
    std::optional<std::int64_t> level{};
    std::optional<std::int64_t> language{};
    std::optional<std::string> student_name{};
    std::optional<bool> is_achievement{};
    std::optional<std::int64_t> id_other_than{};
};

struct RecordHistoryQuery {
    std::optional<std::set<std::string>> challenge_names{};
    std::optional<std::int64_t> level{};
    std::optional<std::int64_t> language{};
    std::optional<std::int64_t> new_record{};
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
    // the system clock) stamps new history rows; `lock_wait` bounds every wait for a lock.
    explicit Session(const std::filesystem::path& file, Clock clock = {},
                     std::chrono::milliseconds lock_wait = LOCK_WAIT);
    // Discards what was not committed.
    ~Session();
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;

    const std::filesystem::path& file() const;

    // A connection of its own to the same file that only reads, for use on another thread: it
    // sees what is committed, nothing of this session's open transaction.
    Session reader() const;

    // Each returns the row as stored: its new id, and for history its time.
    Acheivment add(Acheivment row);
    GoldPoint add(GoldPoint row);
    RecordHistory add(RecordHistory row);
    LetterAnswer add(LetterAnswer row);
    // Answers asked together, under one new round number; nothing for none. Inside the open
    // transaction, like every change.
    void add_answer_round(std::span<const LetterAnswer> answers);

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
    // Every history row in the order of select_history's newest_first, handed to `visit` one at
    // a time from one read: years of history never lie in memory as rows. The row is reused.
    void each_history_newest_first(const std::function<void(const RecordHistory&)>& visit);
    std::vector<GoldPoint> select_goldpoints();
    // The answers of the newest `rounds` round numbers (all with none), newest first.
    std::vector<LetterAnswer> select_letter_answers(std::optional<std::int64_t> rounds = {});
    // The answers of the newest `sittings` round numbers that hold an answer in each language
    // (as the rows read it: a code other than 0 and 1 as 0), newest first: every answer of those
    // round numbers, whatever its language.
    std::vector<LetterAnswer> select_newest_sittings(std::int64_t sittings);
    // Letters rounds in id order: the newest `rounds` of each stored student name and language
    // (a code other than 0 and 1 as 0), so among them the newest of every group of names that
    // read alike (null and ""). Nothing else of the table is read.
    std::vector<Acheivment> select_newest_letters_rounds(std::int64_t rounds);
    // The round number for answers asked together from now on: one above every stored one.
    std::int64_t next_answer_round();
    std::optional<Acheivment> find_acheivment(std::int64_t id);

    // Computed by SQLite, so that no table is brought into memory whole. Numbers count as the
    // rows read them: a value that is no whole number as 0.
    struct RoundTotals {
        std::int64_t rounds = 0;
        std::int64_t rounds_named = 0;  // whose `name` is one of the given names
        // Exact: stored values may be anything up to the 64-bit limits, on many rows.
        __int128 questions = 0;
        __int128 scores = 0;
    };
    // Of the rows whose id lies between `first_id` and `last_id` (both included): the totals of
    // two such ranges add up to those of both.
    RoundTotals round_totals(const std::set<std::string>& names,
                             std::int64_t first_id = INT64_MIN, std::int64_t last_id = INT64_MAX);
    // The lowest and the highest id of a round; (0, 0) without rounds.
    std::pair<std::int64_t, std::int64_t> acheivment_ids();
    __int128 gold_point_total();
    // The row of `query` with the highest `correct`, the lowest id on a tie.
    std::optional<Acheivment> select_highest_correct(const AcheivmentQuery& query);
    // Rows of `query` by (correct, scores, questions, id), greatest first, at most `limit`
    // (all with none). With `per_student_key`, one row per student_key of the name, names with
    // an empty key left out; with `per_trimmed_name`, one per trimmed name, every row with an
    // empty one kept.
    enum class BestPer { row, student_key, trimmed_name };
    std::vector<Acheivment> select_best_first(const AcheivmentQuery& query, BestPer per,
                                              std::optional<std::int64_t> limit = std::nullopt);
    // The best achievement row, by the same order, of each challenge of CHALLENGE_NAME_ALIASES,
    // level 1 to 3 and language 0 and 1 (in no particular order).
    std::vector<Acheivment> select_champions();
    // The first row in id order with the highest `correct` among the rows read as achievements
    // of each challenge, level 1 to 3 and language (codes other than 0 and 1 as 0).
    std::vector<Acheivment> select_record_grid();

    // Changes reach the file as they are made, so there is nothing to flush; kept so callers
    // can say where they need the ids.
    void flush() {}
    // Opens a write transaction now, waiting for the lock, so that what a unit of work reads is
    // still true when it writes. Nothing happens when one is open already.
    void begin();
    void commit();
    // Never throws: a failed rollback leaves SQLite's own recovery to the next statement.
    void rollback() noexcept;
    bool in_transaction() const;

    // A file of ours that needs no change at open is checked for damage after the open, on a
    // thread of its own; every write first waits for that verdict, and after a damaged one
    // fails as open_database refuses such a file. Reads go on meanwhile.
    enum class Soundness { pending, sound, damaged, unknown };
    // Never waits. `unknown`: the check could not read the file (another program held it); the
    // next write checks it itself first.
    Soundness soundness();
    // Waits for the verdict: StoreError, as a write would give, for a damaged file.
    void wait_for_soundness();

    std::chrono::system_clock::time_point now() const;

private:
    friend Session open_database(const std::filesystem::path& file, Clock clock,
                                 std::chrono::milliseconds lock_wait);
    struct Impl;
    explicit Session(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Runs `work` inside one write transaction and commits. When anything in it fails the session
// is rolled back and StoreError(failure_message) is thrown, the original text kept in detail();
// when the file was held by another program the message says so.
void run_unit_of_work(Session& session, std::string_view failure_message,
                      const std::function<void()>& work);

// On a connection of its own: appends the column to the table unless a column of that exact
// name is there, and commits at once. Names are plain identifiers fixed by the caller.
void add_column_if_missing(const std::filesystem::path& file, std::string_view table_name,
                           std::string_view column_name, std::string_view column_definition);

// Opens the results file (creating it when missing), creates the missing tables and runs the
// migrations. A file that cannot be opened, is no database, belongs to another program (it holds
// tables but not our rounds table, or one of our tables has a column no version of ours had, or
// no id), is damaged (SQLite's quick check; for a file that needs no change, after the open
// and before the first write: see Session::soundness), is read-only or lies in a read-only
// folder, or cannot be brought up to date gives StoreError naming the file (the folder, for a
// read-only one), and is never written, deleted, recreated or emptied. Tables other than ours
// are left alone.
Session open_database(const std::filesystem::path& file, Session::Clock clock = {},
                      std::chrono::milliseconds lock_wait = LOCK_WAIT);

}  // namespace zerbavo::database
