#include "core/database/database.h"

#include "core/paths.h"

#include "platform/local_time.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <cstdio>
#include <utility>
#include <variant>

namespace zerbavo::database {

namespace {

const std::string ACCESS_FAILED = "تعذر الوصول إلى ملف النتائج.";
const std::string FILE_IN_USE = "ملف النتائج مستخدم الآن من برنامج آخر.";
const std::string IN_USE_AT_START =
    "ملف النتائج مستخدم الآن من برنامج آخر، فلم يمكن فتحه. أغلق البرنامج الآخر ثم شغّل البرنامج "
    "من جديد:\n";
const std::string FOREIGN_FILE =
    "ملف النتائج ليس بالصيغة التي يعرفها البرنامج، فلم يُفتح ولم يُغيَّر فيه شيء:\n";
const std::string OPEN_FAILED =
    "تعذر فتح ملف النتائج. قد يكون تالفًا أو ليس ملف قاعدة بيانات أو لا يمكن الوصول إليه:\n";
const std::string MIGRATION_FAILED = "تعذر تحديث ملف النتائج إلى الصيغة الحالية:\n";

std::string path_text(const std::filesystem::path& file) { return paths::shown(file); }

bool is_lock_failure(const SQLite::Exception& error) {
    const int code = error.getErrorCode() & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// The one place SQLite's exceptions become ours.
template <typename Action>
auto checked(const std::string& message, Action&& action) -> decltype(action()) {
    try {
        return action();
    } catch (const SQLite::Exception& error) {
        throw StoreError(message, error.what(), is_lock_failure(error));
    }
}

int wait_ms(std::chrono::milliseconds wait) { return static_cast<int>(wait.count()); }

// Tables as a new file holds them: no defaults, checks, foreign keys or indexes.
constexpr const char* CREATE_ACHEIVEMENTS =
    "CREATE TABLE acheivements (\n"
    "\tid INTEGER NOT NULL, \n"
    "\tname VARCHAR NOT NULL, \n"
    "\tstudent_name VARCHAR, \n"
    "\tquestions INTEGER, \n"
    "\tscores INTEGER, \n"
    "\tavrage INTEGER, \n"
    "\tcorrect INTEGER, \n"
    "\tlevel INTEGER, \n"
    "\tlanguage INTEGER, \n"
    "\tis_achievement BOOLEAN, \n"
    "\tPRIMARY KEY (id)\n"
    ")";
constexpr const char* CREATE_GOLDPOINTS =
    "CREATE TABLE goldpoints (\n"
    "\tid INTEGER NOT NULL, \n"
    "\tpoints INTEGER, \n"
    "\tPRIMARY KEY (id)\n"
    ")";
constexpr const char* CREATE_RECORD_HISTORY =
    "CREATE TABLE record_history (\n"
    "\tid INTEGER NOT NULL, \n"
    "\tchallenge_name VARCHAR NOT NULL, \n"
    "\tlevel INTEGER NOT NULL, \n"
    "\tlanguage INTEGER, \n"
    "\tprevious_holder VARCHAR, \n"
    "\tprevious_record INTEGER, \n"
    "\tnew_holder VARCHAR NOT NULL, \n"
    "\tnew_record INTEGER NOT NULL, \n"
    "\tbroken_at DATETIME, \n"
    "\tPRIMARY KEY (id)\n"
    ")";

// Ours too, added later: every judged answer to a letter. Older programs never look at it.
constexpr const char* CREATE_LETTER_ANSWERS =
    "CREATE TABLE letter_answers (\n"
    "\tid INTEGER NOT NULL, \n"
    "\tround_number INTEGER NOT NULL, \n"
    "\tsource VARCHAR NOT NULL, \n"
    "\tlanguage INTEGER NOT NULL, \n"
    "\tasked VARCHAR NOT NULL, \n"
    "\ttyped VARCHAR NOT NULL, \n"
    "\tcorrect BOOLEAN NOT NULL, \n"
    "\tanswered_at DATETIME, \n"
    "\tPRIMARY KEY (id)\n"
    ")";

struct TableDefinition {
    const char* name;
    const char* create;
    // Every column any version of the table has had; a table with another one is not ours.
    std::set<std::string> columns;
};
const TableDefinition TABLES[] = {
    {"acheivements",
     CREATE_ACHEIVEMENTS,
     {"id", "name", "student_name", "questions", "scores", "avrage", "correct", "level", "language",
      "is_achievement"}},
    {"goldpoints", CREATE_GOLDPOINTS, {"id", "points"}},
    {"record_history",
     CREATE_RECORD_HISTORY,
     {"id", "challenge_name", "level", "language", "previous_holder", "previous_record",
      "new_holder", "new_record", "broken_at"}},
    {"letter_answers",
     CREATE_LETTER_ANSWERS,
     {"id", "round_number", "source", "language", "asked", "typed", "correct", "answered_at"}},
};

struct Migration {
    const char* table;
    const char* column;
    const char* definition;
};
constexpr Migration MIGRATIONS[] = {
    {"acheivements", "student_name", "VARCHAR"},
    {"acheivements", "language", "INTEGER DEFAULT 0"},
    {"acheivements", "is_achievement", "BOOLEAN DEFAULT 1"},
    {"record_history", "language", "INTEGER DEFAULT 0"},
};

constexpr const char* ACHEIVMENT_COLUMNS =
    "id, name, student_name, questions, scores, avrage, correct, level, language, is_achievement";
constexpr const char* RECORD_HISTORY_COLUMNS =
    "id, challenge_name, level, language, previous_holder, previous_record, new_holder, "
    "new_record, broken_at";

// Values bound to a statement, in placeholder order.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

Value value_of(const std::optional<std::int64_t>& v) { return v ? Value(*v) : Value(); }
Value value_of(const std::optional<bool>& v) {
    return v ? Value(std::int64_t{*v ? 1 : 0}) : Value();
}
Value value_of(const std::optional<double>& v) { return v ? Value(*v) : Value(); }
Value value_of(const std::optional<std::string>& v) { return v ? Value(*v) : Value(); }

void bind_all(SQLite::Statement& statement, const std::vector<Value>& values) {
    int index = 1;
    for (const auto& value : values) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>)
                    statement.bind(index);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    statement.bind(index, static_cast<int64_t>(v));
                else
                    statement.bind(index, v);
            },
            value);
        ++index;
    }
}

// An AND-joined WHERE clause over fixed column names; values are always placeholders.
class Conditions {
public:
    template <typename V>
    void equal(const char* column, const std::optional<V>& value) {
        if (value) add(std::string(column) + " = ?", Value(to_value(*value)));
    }
    void not_equal(const char* column, const std::optional<std::int64_t>& value) {
        if (value) add(std::string(column) + " != ?", Value(*value));
    }
    void one_of(const char* column, const std::optional<std::set<std::string>>& values) {
        if (!values) return;
        if (values->empty()) {
            clauses_.push_back("0");
            return;
        }
        std::string clause = std::string(column) + " IN (";
        for (std::size_t i = 0; i < values->size(); ++i) clause += i == 0 ? "?" : ", ?";
        clauses_.push_back(clause + ")");
        for (const auto& v : *values) values_.emplace_back(v);
    }

    std::string sql() const {
        std::string text;
        for (const auto& clause : clauses_) text += (text.empty() ? " WHERE " : " AND ") + clause;
        return text;
    }
    const std::vector<Value>& values() const { return values_; }

private:
    static std::int64_t to_value(std::int64_t v) { return v; }
    static std::int64_t to_value(bool v) { return v ? 1 : 0; }
    static std::string to_value(const std::string& v) { return v; }

    void add(std::string clause, Value value) {
        clauses_.push_back(std::move(clause));
        values_.push_back(std::move(value));
    }
    std::vector<std::string> clauses_;
    std::vector<Value> values_;
};

// Integer affinity stores every whole number that fits as an integer, so anything else in an
// integer column (text, a fraction, a number past 64 bits) is a value we cannot use.
std::optional<std::int64_t> optional_int(const SQLite::Column& column) {
    if (!column.isInteger()) return std::nullopt;
    return column.getInt64();
}
std::int64_t required_int(const SQLite::Column& column) { return optional_int(column).value_or(0); }
std::optional<double> optional_double(const SQLite::Column& column) {
    if (!column.isInteger() && !column.isFloat()) return std::nullopt;
    return column.getDouble();
}
std::optional<std::string> optional_text(const SQLite::Column& column) {
    if (column.isNull()) return std::nullopt;
    return column.getString();
}
std::optional<bool> optional_bool(const SQLite::Column& column) {
    const auto value = optional_int(column);
    if (!value) return std::nullopt;
    return *value != 0;
}

Acheivment read_acheivment(SQLite::Statement& row) {
    Acheivment a;
    a.id = row.getColumn(0).getInt64();
    a.name = row.getColumn(1).getString();
    a.student_name = optional_text(row.getColumn(2));
    a.questions = optional_int(row.getColumn(3));
    a.scores = optional_int(row.getColumn(4));
    a.avrage = optional_double(row.getColumn(5));
    a.correct = optional_int(row.getColumn(6));
    a.level = optional_int(row.getColumn(7));
    a.language = optional_int(row.getColumn(8));
    a.is_achievement = optional_bool(row.getColumn(9));
    return a;
}

RecordHistory read_record_history(SQLite::Statement& row) {
    RecordHistory h;
    h.id = row.getColumn(0).getInt64();
    h.challenge_name = row.getColumn(1).getString();
    h.level = required_int(row.getColumn(2));
    h.language = optional_int(row.getColumn(3));
    h.previous_holder = optional_text(row.getColumn(4));
    h.previous_record = optional_int(row.getColumn(5));
    h.new_holder = row.getColumn(6).getString();
    h.new_record = required_int(row.getColumn(7));
    h.broken_at = optional_text(row.getColumn(8));
    return h;
}

std::vector<Value> acheivment_values(const Acheivment& a) {
    return {a.name,
            value_of(a.student_name),
            value_of(a.questions),
            value_of(a.scores),
            value_of(a.avrage),
            value_of(a.correct),
            value_of(a.level),
            value_of(a.language),
            value_of(a.is_achievement)};
}

std::vector<Value> record_history_values(const RecordHistory& h) {
    return {h.challenge_name,
            h.level,
            value_of(h.language),
            value_of(h.previous_holder),
            value_of(h.previous_record),
            h.new_holder,
            h.new_record,
            value_of(h.broken_at)};
}

bool is_identifier(std::string_view text) {
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    }
    return true;
}

bool is_column_definition(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == ' '))
            return false;
    }
    return true;
}

std::optional<Session> run_session;

}  // namespace

std::string local_timestamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto seconds = floor<std::chrono::seconds>(when);
    const auto micros = duration_cast<microseconds>(when - seconds).count();
    const std::tm t =
        platform::local_time(static_cast<std::time_t>(seconds.time_since_epoch().count()));
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(micros));
    return text;
}

struct Session::Impl {
    Impl(const std::filesystem::path& f, Clock c, std::chrono::milliseconds wait)
        : file(f),
          db(f, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, wait_ms(wait)),
          clock(std::move(c)),
          lock_wait(wait) {
        // Room for the whole table of years of rounds, so repeated scans stay in memory. A
        // setting of this connection only; nothing is written to the file.
        db.exec("PRAGMA cache_size = -16384");
    }

    bool in_transaction() { return sqlite3_get_autocommit(db.getHandle()) == 0; }
    void begin_if_needed() {
        if (!in_transaction()) db.exec("BEGIN");
    }

    // Runs one changing statement inside the open transaction.
    void change(const std::string& sql, const std::vector<Value>& values) {
        checked(ACCESS_FAILED, [&] {
            begin_if_needed();
            SQLite::Statement statement(db, sql);
            bind_all(statement, values);
            statement.exec();
        });
    }

    template <typename Row, typename Read>
    std::vector<Row> query(const std::string& sql, const std::vector<Value>& values, Read read) {
        return checked(ACCESS_FAILED, [&] {
            SQLite::Statement statement(db, sql);
            bind_all(statement, values);
            std::vector<Row> rows;
            while (statement.executeStep()) rows.push_back(read(statement));
            return rows;
        });
    }

    std::filesystem::path file;
    SQLite::Database db;
    Clock clock;
    std::chrono::milliseconds lock_wait;
};

Session::Session(const std::filesystem::path& file, Clock clock,
                 std::chrono::milliseconds lock_wait) {
    if (!clock) clock = [] { return std::chrono::system_clock::now(); };
    impl_ = checked(OPEN_FAILED + path_text(file),
                    [&] { return std::make_unique<Impl>(file, std::move(clock), lock_wait); });
}

Session::~Session() { rollback(); }
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&& other) noexcept {
    if (this != &other) {
        rollback();
        impl_ = std::move(other.impl_);
    }
    return *this;
}

const std::filesystem::path& Session::file() const { return impl_->file; }

Acheivment Session::add(Acheivment row) {
    impl_->change(
        "INSERT INTO acheivements (name, student_name, questions, scores, avrage, correct, level, "
        "language, "
        "is_achievement) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        acheivment_values(row));
    row.id = impl_->db.getLastInsertRowid();
    return row;
}

GoldPoint Session::add(GoldPoint row) {
    impl_->change("INSERT INTO goldpoints (points) VALUES (?)", {value_of(row.points)});
    row.id = impl_->db.getLastInsertRowid();
    return row;
}

RecordHistory Session::add(RecordHistory row) {
    if (!row.broken_at) row.broken_at = local_timestamp(now());
    impl_->change(
        "INSERT INTO record_history (challenge_name, level, language, previous_holder, "
        "previous_record, new_holder, "
        "new_record, broken_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        record_history_values(row));
    row.id = impl_->db.getLastInsertRowid();
    return row;
}

LetterAnswer Session::add(LetterAnswer row) {
    if (!row.answered_at) row.answered_at = local_timestamp(now());
    impl_->change(
        "INSERT INTO letter_answers (round_number, source, language, asked, typed, correct, "
        "answered_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {row.round_number, row.source, row.language, row.asked, row.typed,
         std::int64_t{row.correct ? 1 : 0}, value_of(row.answered_at)});
    row.id = impl_->db.getLastInsertRowid();
    return row;
}

void Session::add_answer_round(std::span<const LetterAnswer> answers) {
    if (answers.empty()) return;
    const std::int64_t round = next_answer_round();
    for (auto answer : answers) {
        answer.round_number = round;
        add(std::move(answer));
    }
}

void Session::update(const Acheivment& row) {
    auto values = acheivment_values(row);
    values.emplace_back(row.id);
    impl_->change(
        "UPDATE acheivements SET name = ?, student_name = ?, questions = ?, scores = ?, avrage = "
        "?, correct = ?, "
        "level = ?, language = ?, is_achievement = ? WHERE id = ?",
        values);
}

void Session::update(const GoldPoint& row) {
    impl_->change("UPDATE goldpoints SET points = ? WHERE id = ?", {value_of(row.points), row.id});
}

void Session::update(const RecordHistory& row) {
    auto values = record_history_values(row);
    values.emplace_back(row.id);
    impl_->change(
        "UPDATE record_history SET challenge_name = ?, level = ?, language = ?, previous_holder = "
        "?, "
        "previous_record = ?, new_holder = ?, new_record = ?, broken_at = ? WHERE id = ?",
        values);
}

void Session::remove(const Acheivment& row) {
    impl_->change("DELETE FROM acheivements WHERE id = ?", {row.id});
}
void Session::remove(const GoldPoint& row) {
    impl_->change("DELETE FROM goldpoints WHERE id = ?", {row.id});
}
void Session::remove(const RecordHistory& row) {
    impl_->change("DELETE FROM record_history WHERE id = ?", {row.id});
}

void Session::delete_all(Table table) {
    switch (table) {
        case Table::acheivements:
            impl_->change("DELETE FROM acheivements", {});
            break;
        case Table::goldpoints:
            impl_->change("DELETE FROM goldpoints", {});
            break;
        case Table::record_history:
            impl_->change("DELETE FROM record_history", {});
            break;
        case Table::letter_answers:
            impl_->change("DELETE FROM letter_answers", {});
            break;
    }
}

std::vector<Acheivment> Session::select(const AcheivmentQuery& query) {
    // Without indexes every select scans the table; the cheapest, most selective test goes first.
    Conditions where;
    where.equal("is_achievement", query.is_achievement);
    where.equal("level", query.level);
    where.equal("language", query.language);
    where.not_equal("id", query.id_other_than);
    where.equal("student_name", query.student_name);
    where.one_of("name", query.names);
    return impl_->query<Acheivment>(std::string("SELECT ") + ACHEIVMENT_COLUMNS +
                                        " FROM acheivements" + where.sql() + " ORDER BY id",
                                    where.values(), read_acheivment);
}

std::vector<RecordHistory> Session::select_history(const RecordHistoryQuery& query) {
    Conditions where;
    where.one_of("challenge_name", query.challenge_names);
    where.equal("level", query.level);
    where.equal("language", query.language);
    where.equal("new_record", query.new_record);
    where.equal("new_holder", query.new_holder);
    // SQLite sorts nulls lowest, so a descending order puts rows without a time last.
    const char* order = query.newest_first ? " ORDER BY broken_at DESC, id DESC" : " ORDER BY id";
    return impl_->query<RecordHistory>(std::string("SELECT ") + RECORD_HISTORY_COLUMNS +
                                           " FROM record_history" + where.sql() + order,
                                       where.values(), read_record_history);
}

std::vector<GoldPoint> Session::select_goldpoints() {
    return impl_->query<GoldPoint>(
        "SELECT id, points FROM goldpoints ORDER BY id", {}, [](SQLite::Statement& row) {
            return GoldPoint{row.getColumn(0).getInt64(), optional_int(row.getColumn(1))};
        });
}

std::vector<LetterAnswer> Session::select_letter_answers(std::optional<std::int64_t> rounds) {
    std::string sql =
        "SELECT id, round_number, source, language, asked, typed, correct, answered_at "
        "FROM letter_answers";
    std::vector<Value> values;
    if (rounds) {
        sql +=
            " WHERE round_number IN (SELECT DISTINCT round_number FROM letter_answers "
            "ORDER BY round_number DESC LIMIT ?)";
        values.emplace_back(*rounds);
    }
    sql += " ORDER BY round_number DESC, id DESC";
    return impl_->query<LetterAnswer>(sql, values, [](SQLite::Statement& row) {
        LetterAnswer a;
        a.id = row.getColumn(0).getInt64();
        a.round_number = required_int(row.getColumn(1));
        a.source = row.getColumn(2).getString();
        a.language = required_int(row.getColumn(3));
        a.asked = row.getColumn(4).getString();
        a.typed = row.getColumn(5).getString();
        a.correct = optional_bool(row.getColumn(6)).value_or(false);
        a.answered_at = optional_text(row.getColumn(7));
        return a;
    });
}

std::int64_t Session::next_answer_round() {
    const auto rows = impl_->query<std::int64_t>(
        "SELECT COALESCE(MAX(round_number), 0) + 1 FROM letter_answers", {},
        [](SQLite::Statement& row) { return required_int(row.getColumn(0)); });
    return rows.empty() ? 1 : rows.front();
}

std::optional<Acheivment> Session::find_acheivment(std::int64_t id) {
    auto rows = impl_->query<Acheivment>(
        std::string("SELECT ") + ACHEIVMENT_COLUMNS + " FROM acheivements WHERE id = ?", {id},
        read_acheivment);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

void Session::begin() {
    checked(ACCESS_FAILED, [&] {
        if (!impl_->in_transaction()) impl_->db.exec("BEGIN IMMEDIATE");
    });
}

void Session::commit() {
    checked(ACCESS_FAILED, [&] {
        if (impl_->in_transaction()) impl_->db.exec("COMMIT");
    });
}

void Session::rollback() noexcept {
    // SQLite ends some failed transactions by itself (a full disk, for one).
    if (impl_ && impl_->in_transaction()) impl_->db.tryExec("ROLLBACK");
}

bool Session::in_transaction() const { return impl_->in_transaction(); }

std::chrono::system_clock::time_point Session::now() const { return impl_->clock(); }

void run_unit_of_work(Session& session, std::string_view failure_message,
                      const std::function<void()>& work) {
    try {
        // Taking the write lock first: a deferred transaction that has read cannot wait for a
        // writer (SQLite reports a deadlock at once), and what we read could go stale.
        session.begin();
        work();
        session.commit();
    } catch (const StoreError& error) {
        session.rollback();
        std::string message(failure_message);
        if (error.file_in_use()) message += "\n" + FILE_IN_USE;
        throw StoreError(message, error.detail(), error.file_in_use());
    } catch (const std::exception& error) {
        session.rollback();
        throw StoreError(std::string(failure_message), error.what());
    }
}

namespace {

void add_column(const std::filesystem::path& file, std::string_view table_name,
                std::string_view column_name, std::string_view column_definition,
                std::chrono::milliseconds lock_wait) {
    // Names cannot be bound as parameters; only plain identifiers may reach the SQL text.
    if (!is_identifier(table_name) || !is_identifier(column_name) ||
        !is_column_definition(column_definition))
        throw std::invalid_argument("add_column_if_missing: not a plain name or definition");
    checked(MIGRATION_FAILED + path_text(file), [&] {
        SQLite::Database db(file, SQLite::OPEN_READWRITE, wait_ms(lock_wait));
        SQLite::Statement columns(db, "PRAGMA table_info(" + std::string(table_name) + ")");
        while (columns.executeStep()) {
            if (columns.getColumn(1).getString() == column_name) return;
        }
        SQLite::Transaction transaction(db);
        db.exec("ALTER TABLE " + std::string(table_name) + " ADD COLUMN " +
                std::string(column_name) + " " + std::string(column_definition));
        transaction.commit();
    });
}

// A table of one of our names that another program made: a column no version of ours had, or
// no id. Migrating it would change a file that is not ours and leave every save failing.
bool is_foreign(SQLite::Database& db, const TableDefinition& table) {
    SQLite::Statement info(db, std::string("PRAGMA table_info(") + table.name + ")");
    bool has_id = false;
    while (info.executeStep()) {
        const std::string column = info.getColumn(1).getString();
        if (!table.columns.contains(column)) return true;
        has_id = has_id || column == "id";
    }
    return !has_id;
}

}  // namespace

void add_column_if_missing(const std::filesystem::path& file, std::string_view table_name,
                           std::string_view column_name, std::string_view column_definition) {
    add_column(file, table_name, column_name, column_definition, LOCK_WAIT);
}

Session open_database(const std::filesystem::path& file, Session::Clock clock,
                      std::chrono::milliseconds lock_wait) {
    const std::string open_failed = OPEN_FAILED + path_text(file);
    std::error_code ignored;
    if (std::filesystem::exists(file, ignored) && !std::filesystem::is_regular_file(file, ignored))
        throw StoreError(open_failed, "not a regular file");
    try {
        Session session(file, std::move(clock), lock_wait);
        auto& db = session.impl_->db;
        // Reading first proves the file is a database, and ours, before anything is written.
        std::set<std::string> present;
        bool foreign = false;
        checked(open_failed, [&] {
            SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
            while (tables.executeStep()) present.insert(tables.getColumn(0).getString());
            for (const auto& table : TABLES)
                foreign = foreign || (present.contains(table.name) && is_foreign(db, table));
        });
        if (foreign) throw StoreError(FOREIGN_FILE + path_text(file), "unknown table shape");
        checked(MIGRATION_FAILED + path_text(file), [&] {
            SQLite::Transaction transaction(db);
            for (const auto& table : TABLES) {
                if (!present.contains(table.name)) db.exec(table.create);
            }
            transaction.commit();
        });
        for (const auto& m : MIGRATIONS)
            add_column(file, m.table, m.column, m.definition, lock_wait);
        return session;
    } catch (const StoreError& error) {
        // Busy is not broken: say so, since starting again later will do.
        if (!error.file_in_use()) throw;
        throw StoreError(IN_USE_AT_START + path_text(file), error.detail(), true);
    }
}

Session& setup(const std::filesystem::path& file, std::chrono::milliseconds lock_wait) {
    run_session.reset();
    run_session.emplace(open_database(file, {}, lock_wait));
    return *run_session;
}

Session& session() {
    if (!run_session) throw std::logic_error("the results database has not been set up");
    return *run_session;
}

}  // namespace zerbavo::database
