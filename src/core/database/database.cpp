#include "core/database/database.h"

#include "core/database/leaderboard.h"
#include "core/paths.h"
#include "core/vocabulary.h"

#include "platform/files.h"
#include "platform/local_time.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <random>
#include <tuple>
#include <unordered_map>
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
const std::string DAMAGED_FILE =
    "ملف النتائج تالف، فلم يُفتح ولم يُكتب فيه شيء. انقله إلى مكان آخر ليبدأ البرنامج بملف "
    "جديد:\n";
const std::string READ_ONLY_FILE =
    "ملف النتائج للقراءة فقط، فلا يمكن حفظ النتائج فيه. اسمح بالكتابة فيه ثم شغّل البرنامج "
    "من جديد:\n";
const std::string READ_ONLY_FOLDER =
    "مجلد ملف النتائج للقراءة فقط، فلا يمكن حفظ النتائج فيه. اسمح بالكتابة فيه ثم شغّل "
    "البرنامج من جديد:\n";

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

// What SQLite's quick check finds wrong with the file, "" for nothing.
std::string quick_check(SQLite::Database& db) {
    SQLite::Statement check(db, "PRAGMA quick_check");
    std::string verdict;
    while (check.executeStep()) verdict += check.getColumn(0).getString() + "\n";
    return verdict == "ok\n" ? std::string() : verdict;
}

// A check that stopped on a lock, or was interrupted, said nothing about the file; any other
// failure once the file has shown it is a database is its damage.
bool stopped_by_damage(const SQLite::Exception& error) {
    return !is_lock_failure(error) && (error.getErrorCode() & 0xff) != SQLITE_INTERRUPT;
}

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
    "\tattempt INTEGER, \n"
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
     {"id", "round_number", "source", "language", "asked", "typed", "correct", "answered_at",
      "attempt"}},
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
    // Rows from before it read as null: the attempt is not known.
    {"letter_answers", "attempt", "INTEGER"},
};

// Ours, for speed only, over plain columns: created when missing; an older program neither
// needs nor minds them. Current bests are few among years of rounds, so their index holds only
// them (every row read as an achievement is in it), with every column: the rankings and the
// lists never read the table, whose rows lie scattered over years of pages.
// SQL text literals of the letters challenge's names, which the planner must find written out to
// use the index that holds only their rounds.
std::string letters_names_sql() {
    std::string list;
    for (std::string_view name : LETTERS_ALIASES) {
        std::string quoted;
        for (char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        list += (list.empty() ? "'" : ", '") + quoted + "'";
    }
    return "name IN (" + list + ")";
}
const std::string LETTERS_ROUND = letters_names_sql();

// The answers in a language other than the first, which the index below holds: written out,
// since the planner must find it so to use that index.
const std::string OTHER_LANGUAGE = "language <> " + std::to_string(LANGUAGES.front());

const std::string INDEXES[] = {
    "CREATE INDEX IF NOT EXISTS acheivements_current ON acheivements (level, language, name, "
    "student_name, correct, scores, questions, is_achievement, avrage) WHERE is_achievement <> 0",
    "CREATE INDEX IF NOT EXISTS letter_answers_round ON letter_answers (round_number)",
    "CREATE INDEX IF NOT EXISTS record_history_broken_at ON record_history (broken_at)",
    // The whole history newest first in one pass over the index, read as it lies: every column
    // is in it, in the report's order. The one above stays, so that an older program still
    // finds its own indexes and opens the file at once.
    "CREATE INDEX IF NOT EXISTS record_history_newest ON record_history (broken_at, id, "
    "challenge_name, level, language, previous_holder, previous_record, new_holder, new_record)",
    // The progress page: each student's newest letters rounds, and the newest sittings of a
    // language however rarely it is practised (the first, the program's own, seldom is).
    "CREATE INDEX IF NOT EXISTS acheivements_letters ON acheivements (student_name, id, "
    "language) WHERE " + LETTERS_ROUND,
    "CREATE INDEX IF NOT EXISTS letter_answers_language ON letter_answers (language, "
    "round_number) WHERE " + OTHER_LANGUAGE,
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
    // A fixed test, written out rather than bound, where the planner must see it to use an index.
    void literal(const char* clause) { clauses_.emplace_back(clause); }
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

// A number column as the rows read it: anything but a whole number counts as 0.
std::string whole(const char* column) {
    return std::string("(CASE WHEN typeof(") + column + ") = 'integer' THEN " + column +
           " ELSE 0 END)";
}

std::string placeholders(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += i == 0 ? "?" : ", ?";
    return text;
}

template <typename Numbers>
std::string number_list(const Numbers& numbers) {
    std::string text;
    for (auto n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

// "name IN (...)" over every name of every alias set, its values appended to `values`.
std::string known_name(std::vector<Value>& values) {
    std::size_t n = 0;
    for (const auto& challenge : CHALLENGE_NAME_ALIASES) {
        for (auto alias : challenge.aliases) values.emplace_back(std::string(alias));
        n += challenge.aliases.size();
    }
    return "name IN (" + placeholders(n) + ")";
}

// "CASE WHEN name IN (aliases) THEN <what the set gives> ... END", in table order.
template <typename Give>
std::string by_challenge(std::vector<Value>& values, Give give) {
    std::string text = "CASE";
    for (std::size_t i = 0; i < CHALLENGE_NAME_ALIASES.size(); ++i) {
        const auto& challenge = CHALLENGE_NAME_ALIASES[i];
        for (auto alias : challenge.aliases) values.emplace_back(std::string(alias));
        text += " WHEN name IN (" + placeholders(challenge.aliases.size()) + ") THEN ?";
        values.push_back(give(i, challenge));
    }
    return text + " END";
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

// Into `h`, whose texts keep their room from the row before.
void read_record_history_into(SQLite::Statement& row, RecordHistory& h) {
    // As getString() reads it: the bytes first, then their count.
    const auto text = [&](int i, std::string& into) {
        const auto column = row.getColumn(i);
        const auto* bytes = static_cast<const char*>(column.getBlob());
        if (bytes == nullptr)
            into.clear();
        else
            into.assign(bytes, static_cast<std::size_t>(column.getBytes()));
    };
    h.id = row.getColumn(0).getInt64();
    text(1, h.challenge_name);
    h.level = required_int(row.getColumn(2));
    h.language = optional_int(row.getColumn(3));
    const auto optional = [&](int i, std::optional<std::string>& into) {
        if (row.getColumn(i).isNull()) {
            into.reset();
            return;
        }
        if (!into) into.emplace();
        text(i, *into);
    };
    optional(4, h.previous_holder);
    h.previous_record = optional_int(row.getColumn(5));
    text(6, h.new_holder);
    h.new_record = required_int(row.getColumn(7));
    optional(8, h.broken_at);
}

RecordHistory read_record_history(SQLite::Statement& row) {
    RecordHistory h;
    read_record_history_into(row, h);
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
    Impl(const std::filesystem::path& f, Clock c, std::chrono::milliseconds wait,
         int open_flags = SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        : file(f),
          // One thread at a time uses a connection, so SQLite need not lock it on every call:
          // reading a few thousand rows makes tens of thousands of them.
          db(f, open_flags | SQLite::OPEN_NOMUTEX, wait_ms(wait)),
          clock(std::move(c)),
          lock_wait(wait) {
        // Room for the indexes and the history; the one scan left, the report's sums, reads
        // the table once from the system's cache, which keeping it here would only double. A
        // reader, which reads each page once, keeps less. A setting of this connection only;
        // nothing is written to the file.
        db.exec((open_flags & SQLite::OPEN_READONLY) != 0 ? "PRAGMA cache_size = -256"
                                                          : "PRAGMA cache_size = -4096");
    }

    ~Impl() {
        // Ending: the verdict is no longer needed.
        if (check.valid()) {
            sqlite3_interrupt(check_db->getHandle());
            check.wait();
        }
    }

    bool in_transaction() { return sqlite3_get_autocommit(db.getHandle()) == 0; }
    void begin_if_needed() {
        if (!in_transaction()) db.exec("BEGIN");
    }

    struct Verdict {
        Soundness soundness = Soundness::sound;
        std::string detail;
    };

    // On its own read-only connection, so reads on this one go on meanwhile.
    void start_check() {
        check_db =
            std::make_unique<SQLite::Database>(file, SQLite::OPEN_READONLY, wait_ms(lock_wait));
        check = std::async(std::launch::async, [connection = check_db.get()]() -> Verdict {
            try {
                const std::string found = quick_check(*connection);
                if (found.empty()) return {};
                return {Soundness::damaged, found};
            } catch (const SQLite::Exception& error) {
                if (stopped_by_damage(error)) return {Soundness::damaged, error.what()};
                return {Soundness::unknown, error.what()};
            } catch (const std::exception& error) {
                return {Soundness::unknown, error.what()};
            }
        });
    }

    Soundness soundness() {
        using std::chrono::seconds;
        if (check.valid() && check.wait_for(seconds(0)) == std::future_status::ready)
            take_verdict();
        return check.valid() ? Soundness::pending : verdict.soundness;
    }

    void take_verdict() {
        verdict = check.get();
        check_db.reset();
    }

    // Before anything is written: no write may reach a damaged file.
    void wait_for_soundness() {
        if (check.valid()) take_verdict();
        if (verdict.soundness == Soundness::unknown) {
            try {
                const std::string found = quick_check(db);
                verdict = found.empty() ? Verdict{} : Verdict{Soundness::damaged, found};
            } catch (const SQLite::Exception& error) {
                if (!stopped_by_damage(error))
                    throw StoreError(ACCESS_FAILED, error.what(), is_lock_failure(error));
                verdict = {Soundness::damaged, error.what()};
            }
        }
        if (verdict.soundness == Soundness::damaged)
            throw StoreError(DAMAGED_FILE + path_text(file), verdict.detail);
    }

    // Runs one changing statement inside the open transaction.
    void change(const std::string& sql, const std::vector<Value>& values) {
        wait_for_soundness();
        checked(ACCESS_FAILED, [&] {
            begin_if_needed();
            SQLite::Statement statement(db, sql);
            bind_all(statement, values);
            statement.exec();
        });
    }

    // Calls `visit` with each row of the result.
    template <typename Visit>
    void each(const std::string& sql, const std::vector<Value>& values, Visit visit) {
        checked(ACCESS_FAILED, [&] {
            SQLite::Statement statement(db, sql);
            bind_all(statement, values);
            while (statement.executeStep()) visit(statement);
        });
    }

    template <typename Row, typename Read>
    std::vector<Row> query(const std::string& sql, const std::vector<Value>& values, Read read,
                           std::size_t expected = 0) {
        std::vector<Row> rows;
        rows.reserve(expected);
        each(sql, values, [&](SQLite::Statement& row) { rows.push_back(read(row)); });
        return rows;
    }

    // Reads made while one lives see one state of the file, even while another program writes.
    class ReadTogether {
    public:
        explicit ReadTogether(Impl& impl) : impl_(impl) {
            checked(ACCESS_FAILED, [&] { impl_.db.exec("SAVEPOINT zerbavo_read"); });
        }
        // Nothing was written: this ends a read that began here and keeps an open transaction.
        ~ReadTogether() { impl_.db.tryExec("RELEASE zerbavo_read"); }
        ReadTogether(const ReadTogether&) = delete;
        ReadTogether& operator=(const ReadTogether&) = delete;

    private:
        Impl& impl_;
    };

    // The rows of the keys' ids, in the keys' order.
    std::vector<Acheivment> rows_in_order(const std::vector<SortKey>& keys) {
        std::unordered_map<std::int64_t, std::size_t> position;
        for (std::size_t i = 0; i < keys.size(); ++i) position.emplace(std::get<3>(keys[i]), i);
        std::vector<std::optional<Acheivment>> found(keys.size());
        // In slices: a statement takes a bounded number of values.
        constexpr std::size_t SLICE = 500;
        for (std::size_t first = 0; first < keys.size(); first += SLICE) {
            const std::size_t n = std::min(SLICE, keys.size() - first);
            std::vector<Value> ids;
            for (std::size_t i = first; i < first + n; ++i) ids.emplace_back(std::get<3>(keys[i]));
            each(std::string("SELECT ") + ACHEIVMENT_COLUMNS + " FROM acheivements WHERE id IN (" +
                     placeholders(n) + ")",
                 ids, [&](SQLite::Statement& row) {
                     auto a = read_acheivment(row);
                     found[position.at(a.id)] = std::move(a);
                 });
        }
        std::vector<Acheivment> rows;
        rows.reserve(found.size());
        for (auto& row : found)
            if (row) rows.push_back(std::move(*row));
        return rows;
    }

    std::filesystem::path file;
    SQLite::Database db;
    Clock clock;
    std::chrono::milliseconds lock_wait;
    Verdict verdict;  // sound unless a check says otherwise
    std::unique_ptr<SQLite::Database> check_db;
    std::future<Verdict> check;  // valid until its verdict is taken
};

Session::Session(const std::filesystem::path& file, Clock clock,
                 std::chrono::milliseconds lock_wait) {
    if (!clock) clock = [] { return std::chrono::system_clock::now(); };
    try {
        impl_ = std::make_unique<Impl>(file, std::move(clock), lock_wait);
    } catch (const SQLite::Exception& error) {
        // Its first statement reads the schema, which may already show the damage.
        const bool damaged = (error.getErrorCode() & 0xff) == SQLITE_CORRUPT;
        throw StoreError((damaged ? DAMAGED_FILE : OPEN_FAILED) + path_text(file), error.what(),
                         is_lock_failure(error));
    }
}

Session::Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Session Session::reader() const {
    return checked(ACCESS_FAILED, [&] {
        return Session(std::make_unique<Impl>(impl_->file, impl_->clock, impl_->lock_wait,
                                              SQLite::OPEN_READONLY));
    });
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
        "answered_at, attempt) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {row.round_number, row.source, row.language, row.asked, row.typed,
         std::int64_t{row.correct ? 1 : 0}, value_of(row.answered_at), value_of(row.attempt)});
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

namespace {

Conditions acheivment_conditions(const AcheivmentQuery& query) {
    Conditions where;
    if (query.is_achievement == true) {
        // Both tests of the same fact: the first is the index's own condition, which the planner
        // must find written out to use it.
        where.literal("is_achievement <> 0");
        where.literal("is_achievement = 1");
    } else {
        where.equal("is_achievement", query.is_achievement);
    }
    where.equal("level", query.level);
    where.equal("language", query.language);
    where.not_equal("id", query.id_other_than);
    where.equal("student_name", query.student_name);
    where.one_of("name", query.names);
    return where;
}

}  // namespace

std::vector<Acheivment> Session::select(const AcheivmentQuery& query) {
    const Conditions where = acheivment_conditions(query);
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
    const std::string rows_sql =
        std::string("SELECT ") + RECORD_HISTORY_COLUMNS + " FROM record_history" + where.sql();
    if (!query.newest_first)
        return impl_->query<RecordHistory>(rows_sql + " ORDER BY id", where.values(),
                                           read_record_history);
    // The order from the index of times alone, and the rows in the table's own order: rows
    // read in the index's order are one seek apiece, seconds at years of history. Both in one
    // snapshot. SQLite sorts nulls lowest, so a descending order puts rows without a time last.
    const bool own = !impl_->in_transaction();
    if (own) checked(ACCESS_FAILED, [&] { impl_->db.exec("BEGIN"); });
    try {
        const auto order = impl_->query<std::int64_t>(
            "SELECT id FROM record_history" + where.sql() + " ORDER BY broken_at DESC, id DESC",
            where.values(), [](SQLite::Statement& row) { return row.getColumn(0).getInt64(); });
        auto rows = impl_->query<RecordHistory>(rows_sql + " ORDER BY id", where.values(),
                                                read_record_history);
        if (own) checked(ACCESS_FAILED, [&] { impl_->db.exec("COMMIT"); });
        // Both lists in id order, walked side by side: each row goes to its place.
        std::vector<std::pair<std::int64_t, std::size_t>> places;
        places.reserve(order.size());
        for (std::size_t place = 0; place < order.size(); ++place)
            places.emplace_back(order[place], place);
        std::sort(places.begin(), places.end());
        std::vector<RecordHistory> ordered(std::min(places.size(), rows.size()));
        auto row = rows.begin();
        for (const auto& [id, place] : places) {
            while (row != rows.end() && row->id < id) ++row;
            if (row != rows.end() && row->id == id && place < ordered.size())
                ordered[place] = std::move(*row);
        }
        return ordered;
    } catch (...) {
        if (own) impl_->db.tryExec("ROLLBACK");
        throw;
    }
}

void Session::each_history_newest_first(const std::function<void(const RecordHistory&)>& visit) {
    RecordHistory row;
    impl_->each(std::string("SELECT ") + RECORD_HISTORY_COLUMNS +
                    " FROM record_history ORDER BY broken_at DESC, id DESC",
                {}, [&](SQLite::Statement& statement) {
                    read_record_history_into(statement, row);
                    visit(row);
                });
}

std::vector<GoldPoint> Session::select_goldpoints() {
    return impl_->query<GoldPoint>(
        "SELECT id, points FROM goldpoints ORDER BY id", {}, [](SQLite::Statement& row) {
            return GoldPoint{row.getColumn(0).getInt64(), optional_int(row.getColumn(1))};
        });
}

namespace {

LetterAnswer read_letter_answer(SQLite::Statement& row) {
    LetterAnswer a;
    a.id = row.getColumn(0).getInt64();
    a.round_number = required_int(row.getColumn(1));
    a.source = row.getColumn(2).getString();
    a.language = required_int(row.getColumn(3));
    a.asked = row.getColumn(4).getString();
    a.typed = row.getColumn(5).getString();
    a.correct = optional_bool(row.getColumn(6)).value_or(false);
    a.answered_at = optional_text(row.getColumn(7));
    a.attempt = optional_int(row.getColumn(8));
    return a;
}

constexpr const char* LETTER_ANSWER_COLUMNS =
    "id, round_number, source, language, asked, typed, correct, answered_at, attempt";

}  // namespace

std::vector<LetterAnswer> Session::select_letter_answers(std::optional<std::int64_t> rounds) {
    std::string sql = std::string("SELECT ") + LETTER_ANSWER_COLUMNS + " FROM letter_answers";
    std::vector<Value> values;
    if (rounds) {
        sql +=
            " WHERE round_number IN (SELECT DISTINCT round_number FROM letter_answers "
            "ORDER BY round_number DESC LIMIT ?)";
        values.emplace_back(*rounds);
    }
    sql += " ORDER BY round_number DESC, id DESC";
    return impl_->query<LetterAnswer>(sql, values, read_letter_answer);
}


std::vector<LetterAnswer> Session::select_newest_sittings(std::int64_t sittings) {
    std::string newest;
    std::vector<Value> values;
    for (int language : LANGUAGES) {
        // As the rows read it: anything but a whole number is the first language.
        const std::string of_language = language == LANGUAGES.front()
                                            ? whole("language") + " = ?"
                                            : OTHER_LANGUAGE + " AND language = ?";
        newest += std::string(newest.empty() ? "" : " UNION ") +
                  "SELECT round_number FROM (SELECT DISTINCT round_number FROM letter_answers "
                  "WHERE " + of_language + " ORDER BY round_number DESC LIMIT ?)";
        values.emplace_back(std::int64_t{language});
        values.emplace_back(sittings);
    }
    return impl_->query<LetterAnswer>(std::string("SELECT ") + LETTER_ANSWER_COLUMNS +
                                          " FROM letter_answers WHERE round_number IN (" +
                                          newest + ") ORDER BY round_number DESC, id DESC",
                                      values, read_letter_answer);
}

std::vector<Acheivment> Session::select_newest_letters_rounds(std::int64_t rounds) {
    const std::string languages = number_list(LANGUAGES);
    std::string groups;
    for (int language : LANGUAGES)
        groups += (groups.empty() ? "(" : "), (") + std::to_string(language);
    // Each stored name in turn, one seek apiece (null last: min() passes over it, and the walk
    // ends on it), then for each name and language its newest rounds.
    const std::string sql =
        "WITH RECURSIVE names(n) AS (SELECT min(student_name) FROM acheivements WHERE " +
        LETTERS_ROUND + " UNION ALL SELECT (SELECT min(student_name) FROM acheivements WHERE " +
        LETTERS_ROUND + " AND student_name > n) FROM names WHERE n IS NOT NULL), " +
        "languages(l) AS (VALUES " + groups + ")) SELECT " + ACHEIVMENT_COLUMNS +
        " FROM acheivements WHERE id IN (SELECT r.id FROM names, languages, acheivements r WHERE "
        "r.id IN (SELECT c.id FROM acheivements c WHERE c." + LETTERS_ROUND +
        " AND c.student_name IS names.n AND (CASE WHEN c.language IN (" + languages +
        ") THEN c.language ELSE " + std::to_string(LANGUAGES.front()) +
        " END) = l ORDER BY c.id DESC LIMIT ?)) ORDER BY id";
    return impl_->query<Acheivment>(sql, {rounds}, read_acheivment);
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

namespace {

using Sums = std::vector<__int128>;

// Sums of whole numbers as the rows read them, exact, in three tries: SQLite's plain sum()
// reads the column as it is and stays fast; only when it met a value that is no whole number
// (its result is then a real) are such values left out one by one; past 64 bits, where sum()
// refuses, each value is summed in two halves that cannot overflow on fewer than 2^31 rows.
// `run` gets the list of sum expressions and gives their results, and whether every one is a
// whole number.
template <typename Run>
Sums whole_sums(Run run, const std::vector<std::string>& columns) {
    auto sums = [&](bool plain) {
        std::string list;
        for (const auto& column : columns)
            list += ", coalesce(sum(" + (plain ? column : whole(column.c_str())) + "), 0)";
        return run(list);
    };
    try {
        auto fast = sums(true);
        if (fast.second) return fast.first;
        auto exact = sums(false);
        if (exact.second) return exact.first;
    } catch (const StoreError&) {
        // A failed read leaves any open transaction as it was.
    }
    std::string list;
    for (const auto& column : columns) {
        const std::string value = whole(column.c_str());
        list += ", coalesce(sum(" + value + " >> 32), 0), coalesce(sum(" + value +
                " & 4294967295), 0)";
    }
    const Sums halves = run(list).first;
    Sums result;
    for (std::size_t i = 0; i + 1 < halves.size(); i += 2)
        result.push_back(halves[i] * (__int128{1} << 32) + halves[i + 1]);
    return result;
}

// The sums of a row from `first` on, and whether each is a whole number.
std::pair<Sums, bool> sums_of(SQLite::Statement& row, int first) {
    Sums found;
    bool whole_numbers = true;
    for (int i = first; i < row.getColumnCount(); ++i) {
        const auto column = row.getColumn(i);
        whole_numbers = whole_numbers && column.isInteger();
        found.push_back(column.isInteger() ? column.getInt64() : 0);
    }
    return {found, whole_numbers};
}

}  // namespace

Session::RoundTotals Session::round_totals(const std::set<std::string>& names,
                                           std::int64_t first_id, std::int64_t last_id) {
    std::vector<Value> values;
    for (const auto& name : names) values.emplace_back(name);
    values.emplace_back(first_id);
    values.emplace_back(last_id);
    const std::string named =
        names.empty() ? std::string("0") : "name IN (" + placeholders(names.size()) + ")";
    std::int64_t rounds = 0, rounds_named = 0;
    const auto sums = whole_sums(
        [&](const std::string& list) {
            return impl_
                ->query<std::pair<Sums, bool>>(
                    "SELECT count(*), coalesce(sum(" + named + "), 0)" + list +
                        " FROM acheivements WHERE id BETWEEN ? AND ?",
                    values,
                    [&](SQLite::Statement& row) {
                        rounds = row.getColumn(0).getInt64();
                        rounds_named = row.getColumn(1).getInt64();
                        return sums_of(row, 2);
                    })
                .front();
        },
        {"questions", "scores"});
    return {rounds, rounds_named, sums[0], sums[1]};
}

std::pair<std::int64_t, std::int64_t> Session::acheivment_ids() {
    return impl_
        ->query<std::pair<std::int64_t, std::int64_t>>(
            // Each alone, so that each is one step down the table's tree.
            "SELECT coalesce((SELECT min(id) FROM acheivements), 0), "
            "coalesce((SELECT max(id) FROM acheivements), 0)",
            {},
            [](SQLite::Statement& row) {
                return std::pair{row.getColumn(0).getInt64(), row.getColumn(1).getInt64()};
            })
        .front();
}

__int128 Session::gold_point_total() {
    return whole_sums(
        [&](const std::string& list) {
            return impl_
                ->query<std::pair<Sums, bool>>("SELECT 0" + list + " FROM goldpoints", {},
                                               [](SQLite::Statement& row) {
                                                   return sums_of(row, 1);
                                               })
                .front();
        },
        {"points"})[0];
}

std::optional<Acheivment> Session::select_highest_correct(const AcheivmentQuery& query) {
    const Conditions where = acheivment_conditions(query);
    auto rows = impl_->query<Acheivment>(std::string("SELECT ") + ACHEIVMENT_COLUMNS +
                                             " FROM acheivements" + where.sql() + " ORDER BY " +
                                             whole("correct") + " DESC, id LIMIT 1",
                                         where.values(), read_acheivment);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

namespace {

// Read first in every ranking's rows, as best_record_sort_key reads them.
constexpr const char* KEY_COLUMNS = "correct, scores, questions, id";
SortKey key_of(SQLite::Statement& row) {
    return {optional_int(row.getColumn(0)).value_or(0), optional_int(row.getColumn(1)).value_or(0),
            optional_int(row.getColumn(2)).value_or(0), row.getColumn(3).getInt64()};
}

void best_first(std::vector<SortKey>& keys, std::optional<std::int64_t> limit) {
    std::sort(keys.begin(), keys.end(), std::greater<>());
    if (limit && *limit >= 0 && keys.size() > static_cast<std::size_t>(*limit))
        keys.resize(static_cast<std::size_t>(*limit));
}

}  // namespace

// The rankings sort and group here rather than in SQL: SQLite's sorter costs about a
// microsecond a row, and years of rounds still hold only a few thousand current bests, all in
// one small index. Only the winners' rows are read whole.
std::vector<Acheivment> Session::select_best_first(const AcheivmentQuery& query, BestPer per,
                                                   std::optional<std::int64_t> limit) {
    const Conditions where = acheivment_conditions(query);
    const Impl::ReadTogether together(*impl_);
    if (per == BestPer::row) {
        // Every row it finds is shown: read whole at once, put in order here. Counted first,
        // so that thousands of rows are not copied over and over as the list grows.
        const auto count = impl_->query<std::int64_t>(
            "SELECT count(*) FROM acheivements" + where.sql(), where.values(),
            [](SQLite::Statement& row) { return row.getColumn(0).getInt64(); });
        auto rows = impl_->query<Acheivment>(
            std::string("SELECT ") + ACHEIVMENT_COLUMNS + " FROM acheivements" + where.sql(),
            where.values(), read_acheivment, static_cast<std::size_t>(count.front()));
        std::vector<std::pair<SortKey, std::size_t>> order;
        order.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            order.emplace_back(best_record_sort_key(rows[i]), i);
        std::sort(order.begin(), order.end(), std::greater<>());
        // Each row moved once into its place, cycle by cycle.
        std::vector<bool> placed(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (placed[i]) continue;
            Acheivment held = std::move(rows[i]);
            std::size_t place = i;
            for (; order[place].second != i; place = order[place].second) {
                rows[place] = std::move(rows[order[place].second]);
                placed[place] = true;
            }
            rows[place] = std::move(held);
            placed[place] = true;
        }
        if (limit && *limit >= 0 && rows.size() > static_cast<std::size_t>(*limit))
            rows.resize(static_cast<std::size_t>(*limit));
        return rows;
    }
    const bool folded = per == BestPer::student_key;
    // Many rounds, few names: each stored name is trimmed or folded once.
    std::unordered_map<std::string, std::string> key_of_name;
    std::unordered_map<std::string, SortKey> best;
    std::vector<SortKey> kept;
    impl_->each(
        std::string("SELECT ") + KEY_COLUMNS + ", student_name FROM acheivements" + where.sql(),
        where.values(), [&](SQLite::Statement& row) {
            const SortKey key = key_of(row);
            const std::string name = optional_text(row.getColumn(4)).value_or("");
            auto [known, fresh] = key_of_name.try_emplace(name);
            if (fresh) known->second = folded ? student_key(name) : trimmed_name(name);
            if (known->second.empty()) {
                if (!folded) kept.push_back(key);
                return;
            }
            auto [held, first] = best.try_emplace(known->second, key);
            if (!first && key > held->second) held->second = key;
        });
    for (const auto& [name, key] : best) kept.push_back(key);
    best_first(kept, limit);
    return impl_->rows_in_order(kept);
}

std::vector<Acheivment> Session::select_champions() {
    std::vector<Value> values;
    // Told apart by SQL, so that no name travels out of it.
    const std::string challenge = by_challenge(
        values, [](std::size_t i, const auto&) { return Value(static_cast<std::int64_t>(i)); });
    const std::string names = known_name(values);
    const Impl::ReadTogether together(*impl_);
    // (challenge in table order, level, language) -> the best key there.
    std::map<std::tuple<std::int64_t, std::int64_t, std::int64_t>, SortKey> best;
    impl_->each(
        std::string("SELECT ") + KEY_COLUMNS + ", " + challenge +
            ", level, language FROM acheivements WHERE is_achievement <> 0 AND "
            "is_achievement = 1 AND level IN (" +
            number_list(LEVELS) + ") AND language IN (" + number_list(LANGUAGES) + ") AND " + names,
        values, [&](SQLite::Statement& row) {
            const auto cell = std::tuple{row.getColumn(4).getInt64(), row.getColumn(5).getInt64(),
                                         row.getColumn(6).getInt64()};
            const SortKey key = key_of(row);
            auto [held, first] = best.try_emplace(cell, key);
            if (!first && key > held->second) held->second = key;
        });
    std::vector<SortKey> winners;
    for (const auto& [cell, key] : best) winners.push_back(key);
    return impl_->rows_in_order(winners);
}

std::vector<Acheivment> Session::select_record_grid() {
    std::vector<Value> values;
    const std::string challenge = by_challenge(
        values, [](std::size_t i, const auto&) { return Value(static_cast<std::int64_t>(i)); });
    const std::string names = known_name(values);
    const std::string languages = number_list(LANGUAGES);
    const std::string winners =
        "SELECT id FROM (SELECT id, row_number() OVER (PARTITION BY " + challenge +
        ", level, CASE WHEN language IN (" + languages + ") THEN language ELSE 0 END ORDER BY " +
        whole("correct") + " DESC, id) AS n FROM (SELECT id, correct, name, level, language" +
        " FROM acheivements WHERE is_achievement <> 0 AND typeof(is_achievement) = 'integer' AND "
        "level IN (" +
        number_list(LEVELS) + ") AND " + names + ")) WHERE n = 1";
    return impl_->query<Acheivment>(std::string("SELECT ") + ACHEIVMENT_COLUMNS +
                                        " FROM acheivements WHERE id IN (" + winners + ")",
                                    values, read_acheivment);
}

void Session::begin() {
    impl_->wait_for_soundness();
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

Session::Soundness Session::soundness() { return impl_->soundness(); }

void Session::wait_for_soundness() { impl_->wait_for_soundness(); }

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

// Whether a new file can be made beside `file`, as SQLite makes its journal there.
bool folder_is_writable(const std::filesystem::path& folder) {
    std::random_device device;
    const std::filesystem::path probe =
        folder / (".zerbavo-write-test-" + std::to_string(device()));
    std::error_code error;
    auto written = platform::NewFile::create(probe, error);
    if (!written) return false;
    written->close();
    std::filesystem::remove(probe, error);
    return true;
}

bool has_column(SQLite::Database& db, const char* table, const char* column) {
    SQLite::Statement info(db, std::string("PRAGMA table_info(") + table + ")");
    while (info.executeStep())
        if (info.getColumn(1).getString() == column) return true;
    return false;
}

// The name in "CREATE INDEX IF NOT EXISTS <name> ON ...".
std::string index_name(const std::string& create) {
    const std::size_t start = create.find("EXISTS ") + 7;
    return create.substr(start, create.find(' ', start) - start);
}

struct FileAtOpen {
    std::set<std::string> tables;
    // Every table, column and index there: the open changes nothing.
    bool current = false;
};

// Run at open, before anything is written: the file must be empty or hold our tables (today's
// or an older shape we migrate), be sound, and be writable, file and folder. A file that is not
// is left exactly as it is and refused with a sentence that says why. A current file's check
// for damage is left to the session, which runs it meanwhile and before the first write.
FileAtOpen check_file_at_open(SQLite::Database& db, const std::filesystem::path& file) {
    const std::string shown = path_text(file);
    // `damaged`: the message for any failure but a lock, once the file has shown it is a database.
    const auto read = [&](bool damaged, auto&& action) {
        try {
            return action();
        } catch (const SQLite::Exception& error) {
            const int code = error.getErrorCode() & 0xff;
            if (!is_lock_failure(error) && (damaged || code == SQLITE_CORRUPT))
                throw StoreError(DAMAGED_FILE + shown, error.what());
            throw StoreError(OPEN_FAILED + shown, error.what(), is_lock_failure(error));
        }
    };
    std::set<std::string> present, indexes;
    bool foreign = false;
    bool current = false;
    read(false, [&] {
        SQLite::Statement objects(db, "SELECT type, name FROM sqlite_master");
        bool any = false;
        while (objects.executeStep()) {
            any = true;
            const std::string type = objects.getColumn(0).getString();
            if (type == "table") present.insert(objects.getColumn(1).getString());
            if (type == "index") indexes.insert(objects.getColumn(1).getString());
        }
        // Something, but none of ours: another program's file.
        foreign = any && std::none_of(std::begin(TABLES), std::end(TABLES), [&](const auto& table) {
                      return present.contains(table.name);
                  });
        for (const auto& table : TABLES)
            foreign = foreign || (present.contains(table.name) && is_foreign(db, table));
        if (foreign) return;
        const auto has_table = [&](const auto& table) { return present.contains(table.name); };
        const auto migrated = [&](const auto& m) { return has_column(db, m.table, m.column); };
        const auto indexed = [&](const auto& index) { return indexes.contains(index_name(index)); };
        current = std::all_of(std::begin(TABLES), std::end(TABLES), has_table) &&
                  std::all_of(std::begin(MIGRATIONS), std::end(MIGRATIONS), migrated) &&
                  std::all_of(std::begin(INDEXES), std::end(INDEXES), indexed);
    });
    if (foreign) throw StoreError(FOREIGN_FILE + shown, "unknown tables");
    // A damaged page past the first shows nowhere else until a save writes into it: checked
    // before anything is changed.
    if (!current) {
        read(true, [&] {
            const std::string found = quick_check(db);
            if (!found.empty()) throw StoreError(DAMAGED_FILE + shown, found);
        });
    }
    if (sqlite3_db_readonly(db.getHandle(), "main") == 1)
        throw StoreError(READ_ONLY_FILE + shown, "read-only file");
    return {present, current};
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
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (std::filesystem::is_directory(folder, ignored) && !folder_is_writable(folder))
        throw StoreError(READ_ONLY_FOLDER + path_text(folder), "read-only folder");
    try {
        Session session(file, std::move(clock), lock_wait);
        auto& db = session.impl_->db;
        const FileAtOpen found = check_file_at_open(db, file);
        if (found.current) {
            checked(OPEN_FAILED + path_text(file), [&] { session.impl_->start_check(); });
            return session;
        }
        const std::set<std::string>& present = found.tables;
        checked(MIGRATION_FAILED + path_text(file), [&] {
            SQLite::Transaction transaction(db);
            for (const auto& table : TABLES) {
                if (!present.contains(table.name)) db.exec(table.create);
            }
            transaction.commit();
        });
        for (const auto& m : MIGRATIONS)
            add_column(file, m.table, m.column, m.definition, lock_wait);
        // Without them everything still works, only slower: a file that cannot take them now
        // (read-only, held by another program) is used as it is.
        if (db.tryExec("BEGIN") == SQLITE_OK) {
            bool made = true;
            for (const auto& index : INDEXES) made = made && db.tryExec(index) == SQLITE_OK;
            if (!made || db.tryExec("COMMIT") != SQLITE_OK) db.tryExec("ROLLBACK");
        }
        return session;
    } catch (const StoreError& error) {
        // Busy is not broken: say so, since starting again later will do.
        if (!error.file_in_use()) throw;
        throw StoreError(IN_USE_AT_START + path_text(file), error.detail(), true);
    }
}

}  // namespace zerbavo::database
