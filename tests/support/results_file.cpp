/*
 * Fills a results database with made-up rows drawn from one seeded generator. Rounds come first,
 * then record history, gold points and letter answers, all inside a single transaction. While
 * rounds are written, a map remembers the current best of each group and student, so a better
 * round can retire the row before it. Because the tables share one Source, adding or removing a
 * draw anywhere changes the values that come after it.
 */
#include "support/results_file.h"

#include "core/database/database.h"
#include "core/vocabulary.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace zerbavo::test {

namespace {

using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// An empty variant (monostate) binds as NULL.
void bind(SQLite::Statement& statement, int index, const Value& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value))
        statement.bind(index, static_cast<int64_t>(*i));
    else if (const auto* d = std::get_if<double>(&value))
        statement.bind(index, *d);
    else if (const auto* s = std::get_if<std::string>(&value))
        statement.bind(index, *s);
    else
        statement.bind(index);
}

// SQLite numbers parameters from 1, hence i + 1. The reset makes the statement ready for the next
// row; `values` must cover every placeholder, as earlier bindings survive a reset.
void insert(SQLite::Statement& statement, const std::vector<Value>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        bind(statement, static_cast<int>(i + 1), values[i]);
    statement.exec();
    statement.reset();
}

// The random choices behind the rows. With `odd_` false, odd() returns before drawing, so the same
// seed gives different sequences with and without odd rows.
class Source {
public:
    Source(unsigned seed, bool odd) : random_(seed), odd_(odd) {}

    // From 0 to n - 1; `n` must be above 0.
    int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    // True for about one call in twelve, and only for files with odd rows.
    bool odd() { return odd_ && below(12) == 0; }

    // What a number column may hold in a file we did not write.
    Value odd_number() {
        switch (below(6)) {
            case 0:
                return std::monostate{};
            case 1:
                return std::string("كثير");
            case 2:
                return 1.5;
            case 3:
                return std::int64_t{-3};
            case 4:
                return std::int64_t{1'000'000'000'000};
            default:
                return std::int64_t{below(3)};
        }
    }
    Value number(int below_n) { return odd() ? odd_number() : Value(std::int64_t{below(below_n)}); }

    // An ordinary name is one of `students` numbered ones. The odd ones differ from each other
    // only by blanks, letter case or ß against ss, or are blank or not valid UTF-8.
    std::string student(int students) {
        const std::string plain = "طالب " + std::to_string(below(students));
        if (!odd()) return plain;
        static const char* const names[] = {"",      "  ", " علي ", "علي", "ALI",      "Ali",
                                            "ali\t", "ß",  "SS",    "ss",  "\xff\xfe", "Straße"};
        return names[below(static_cast<int>(std::size(names)))];
    }

    std::mt19937& engine() { return random_; }

private:
    std::mt19937 random_;
    bool odd_;
};

// A moment within about three years and two months (100,000,000 seconds) from November 2023,
// written in local time.
std::string timestamp(Source& source) {
    return database::local_timestamp(std::chrono::system_clock::from_time_t(
        1'700'000'000 + static_cast<std::time_t>(source.engine()() % 100'000'000)));
}

}  // namespace

// For example, 1000 rounds give 50 history rows and 5000 answers; fewer than 20 rounds give no
// history. The number of students keeps its default.
ResultsSize results_size(std::int64_t rounds) {
    return {.rounds = rounds, .history = rounds / 20, .answers = rounds * 5};
}

void fill_results_file(const std::filesystem::path& file, const ResultsSize& size, unsigned seed,
                       bool odd) {
    // Has to run first: the statements below need the tables to exist.
    database::open_database(file);
    SQLite::Database db(file, SQLite::OPEN_READWRITE);
    // Rolls back when destroyed without a commit, so an exception leaves none of the rows below.
    // One transaction also spares a sync per row.
    SQLite::Transaction transaction(db);
    Source source(seed, odd);

    SQLite::Statement round(db,
                            "INSERT INTO acheivements (name, student_name, questions, scores, "
                            "avrage, correct, level, language, is_achievement) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    SQLite::Statement retire(db, "UPDATE acheivements SET is_achievement = 0 WHERE id = ?");
    const std::string names[] = {std::string(database::LETTERS_RECORD_NAME),
                                 std::string(database::WORDS_CHALLENGE),
                                 std::string(database::LETTERS_CHALLENGE)};
    // (challenge, level, language, student) -> (id, correct) of the current best.
    std::map<std::tuple<int, std::int64_t, std::int64_t, std::string>,
             std::pair<std::int64_t, std::int64_t>>
        bests;
    for (std::int64_t i = 0; i < size.rounds; ++i) {
        // The older letters name is rarer than the one the program stores.
        const int challenge = source.below(10) == 0 ? 2 : source.below(2);
        const std::string student = source.student(size.students);
        const std::int64_t level = source.below(3) + 1;
        const std::int64_t language = source.below(2);
        // From 0 to 59; the question count in the row adds 0 to 9 to it, so it is never below the
        // correct answers.
        const std::int64_t correct = source.below(60);
        std::vector<Value> row{names[challenge],
                               student,
                               std::int64_t{correct + source.below(10)},
                               std::int64_t{source.below(101)},
                               1.0 + source.below(100) / 100.0,
                               correct,
                               level,
                               language,
                               std::int64_t{0}};
        // Odd rows go in as they are and skip the bookkeeping of bests, so later ordinary rounds
        // are still judged against the last ordinary best.
        if (source.odd()) {
            // One odd field at a time, so that each kind meets the ordinary rows around it.
            switch (source.below(9)) {
                case 0:
                    row[0] = source.below(2) == 0 ? "تحدي آخر" : "";
                    break;
                case 1:
                    row[1] = std::monostate{};
                    break;
                case 2:
                    row[2] = source.odd_number();
                    break;
                case 3:
                    row[3] = source.odd_number();
                    break;
                case 4:
                    row[5] = source.odd_number();
                    break;
                case 5:
                    // Ordinary levels run from 1 to 3, so 7 is an unknown one; likewise 2 for the
                    // language below, which is otherwise 0 or 1.
                    row[6] = source.below(2) == 0 ? Value(std::int64_t{7}) : source.odd_number();
                    break;
                case 6:
                    row[7] = source.below(2) == 0 ? Value(std::int64_t{2}) : source.odd_number();
                    break;
                case 7:
                    row[8] = source.odd_number();
                    break;
                default:
                    row[8] = std::int64_t{1};
                    break;  // a second current best
            }
            insert(round, row);
            continue;
        }
        // Both letters names (0 and 2) share one key, so a student has one best across them. A new
        // key starts as (0, 0), and id 0 stands for "no best yet".
        auto& best = bests[{challenge == 2 ? 0 : challenge, level, language, student}];
        // Only a strictly higher score counts: after 12, another 12 changes nothing and 15 takes
        // over. A round with 0 correct never becomes a best.
        const bool achievement = correct > 0 && (best.first == 0 || correct > best.second);
        if (achievement) row[8] = std::int64_t{1};
        insert(round, row);
        if (achievement) {
            if (best.first != 0) {
                retire.bind(1, static_cast<int64_t>(best.first));
                retire.exec();
                retire.reset();
            }
            // The UPDATE above does not change the last insert id, so this is still the id of the
            // round just inserted.
            best = {db.getLastInsertRowid(), correct};
        }
    }

    SQLite::Statement history(db,
                              "INSERT INTO record_history (challenge_name, level, language, "
                              "previous_holder, previous_record, new_holder, new_record, "
                              "broken_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    std::string last_time;
    // The record rises by one every 100 rows: row 250 goes from 2 to 3.
    for (std::int64_t i = 0; i < size.history; ++i) {
        const bool letters = source.below(2) == 0;
        std::vector<Value> row{
            std::string(letters ? database::LETTERS_CHALLENGE : database::WORDS_CHALLENGE),
            std::int64_t{source.below(3) + 1},
            std::int64_t{source.below(2)},
            source.student(size.students),
            std::int64_t{i / 100},
            "طالب " + std::to_string(source.below(size.students)),
            std::int64_t{i / 100 + 1},
            timestamp(source)};
        if (source.odd()) {
            switch (source.below(8)) {
                case 0:
                    row[0] = source.below(2) == 0 ? std::string(database::LETTERS_RECORD_NAME)
                                                  : "تحدي آخر";
                    break;
                case 1:
                    row[1] = std::int64_t{source.below(2) == 0 ? 0 : 7};
                    break;
                case 2:
                    row[2] = source.below(2) == 0 ? Value(std::int64_t{2}) : source.odd_number();
                    break;
                case 3:
                    row[3] = source.below(2) == 0 ? Value(std::monostate{}) : Value(std::string());
                    break;
                case 4:
                    row[4] = std::monostate{};
                    break;
                case 5:
                    row[7] = source.below(2) == 0 ? Value(std::monostate{}) : Value(std::string());
                    break;
                case 6:
                    row[7] = std::string("قبل زمن");
                    break;
                default:
                    // Repeats the last text time seen, to give two rows the same one; without one,
                    // or when it was blank, a fresh time is drawn.
                    row[7] = last_time.empty() ? timestamp(source) : last_time;
                    break;  // a tie
            }
        }
        // A NULL time leaves last_time as it was, while any text, even a blank or unreadable one,
        // replaces it.
        if (const auto* time = std::get_if<std::string>(&row[7])) last_time = *time;
        insert(history, row);
    }

    SQLite::Statement gold(db, "INSERT INTO goldpoints (points) VALUES (?)");
    // One row for every 20 rounds, taken from `rounds` and not from `history`.
    for (std::int64_t i = 0; i < size.rounds / 20; ++i)
        insert(gold, {source.odd() ? source.odd_number() : Value(std::int64_t{3})});

    SQLite::Statement answer(db,
                             "INSERT INTO letter_answers (round_number, source, language, asked, "
                             "typed, correct, answered_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
    static const char* const letters[] = {"ب", "ت", "ث", "ج", "ح", "خ", "د", "ذ", "a", "b"};
    // Drawn once, so all the answers share the same time.
    const std::string answered_at = timestamp(source);
    for (std::int64_t i = 0; i < size.answers; ++i) {
        const std::string asked = letters[source.below(10)];
        // About three answers in four are right.
        const bool right = source.below(4) != 0;
        // The first byte is enough: in UTF-8 the Arabic letters begin with a byte outside ASCII,
        // so only "a" and "b" give 1.
        Value language = std::int64_t{asked[0] == 'a' || asked[0] == 'b' ? 1 : 0};
        if (source.odd()) {
            const Value odd_languages[] = {std::int64_t{2}, std::string("كثير"), 1.5};
            language = odd_languages[source.below(3)];
        }
        // Five answers to a round, counted from 1: answers 0 to 4 belong to round 1, answer 12 to
        // round 3.
        insert(answer, {std::int64_t{i / 5 + 1}, std::string("round"), language, asked,
                        right ? asked : std::string(letters[source.below(10)]),
                        std::int64_t{right ? 1 : 0}, answered_at});
    }
    transaction.commit();
}

}  // namespace zerbavo::test
