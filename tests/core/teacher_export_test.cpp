/*
 * Checks the export of a teacher's tables as CSV, from the quoting of one field to the exact bytes
 * of the files. The fixture opens a database in a temporary folder with its clock stopped at NOW;
 * the main test fills and commits it, exports it twice into a Documents folder and compares names
 * and contents. The last test makes folder creation fail and reads the error text. Its read-only
 * case needs Linux and a guard object that gives the folder its rights back.
 */
#include "core/teacher_export.h"

#include "core/letter_practice.h"
#include "core/paths.h"
#include "core/vocabulary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace zerbavo::teacher_export {
namespace {

namespace fs = std::filesystem;

// This instant is 2027-01-15 08:00 UTC. The local day can differ by time zone, so the tests derive
// the expected day and time with local_timestamp instead of writing them out.
const auto NOW = std::chrono::system_clock::from_time_t(1'800'000'000);

// A set, because directory_iterator promises no order. Subfolders are listed by name but not
// entered.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(paths::to_utf8(entry.path().filename()));
    return names;
}

TEST(Csv, QuotesWhatWouldSplitAFieldAndKeepsFormulasAsText) {
    // Two rules can meet in one field. The HYPERLINK text starts with =, so it gains a leading
    // apostrophe; it also holds quotes, so these are doubled and the whole field is wrapped. +1
    // needs the apostrophe alone, and 12 needs neither.
    const std::pair<const char*, const char*> cases[] = {
        {"سالم", "سالم"},
        {"", ""},
        {"سالم، الصغير", "سالم، الصغير"},  // the Arabic comma splits nothing
        {"سالم, الصغير", "\"سالم, الصغير\""},
        {"ابن \"البحر\"", "\"ابن \"\"البحر\"\"\""},
        {"سطر\nآخر", "\"سطر\nآخر\""},
        {"a\rb", "\"a\rb\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "'+1"},
        {"-", "'-"},
        {"@a", "'@a"},
        {"12", "12"},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(csv_field(text), field) << text;
    // The file starts with the UTF-8 byte order mark, each row ends in CRLF, the last one too, and
    // a short row is not padded to the width of the first.
    EXPECT_EQ(csv({{"أ", "b,c"}, {"1"}}), "\xEF\xBB\xBF" "أ,\"b,c\"\r\n1\r\n");
}

#ifdef __linux__
// A folder made read only for as long as the object lives: by its mode, and for root, whom the
// mode does not stop, by the immutable flag.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& folder) : folder_(folder) {
        // Read and search rights stay, so the test can still list the folder while writing is
        // refused.
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        held_ = geteuid() != 0 || set_immutable(true);
    }
    ~ReadOnlyFolder() {
        // The flag has to go first: while it is set, even root cannot change the mode. With the
        // mode restored the temporary folder can be removed.
        if (geteuid() == 0) set_immutable(false);
        fs::permissions(folder_, fs::perms::owner_all);
    }
    // False when root could not set the flag. The folder is then still writable for root, and a
    // test that expects a refusal has to be skipped.
    bool held() const { return held_; }

private:
    bool set_immutable(bool on) {
        const int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        // File systems without inode flags refuse this call, which ends in false rather than in a
        // failed test.
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        // Skipped if the flags could not be read, since writing back a value built from zero would
        // clear the others.
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }
    fs::path folder_;
    bool held_ = false;
};
#endif

class Export : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the folder exists before the
    // database is opened in it and outlives the session.
    test::TempDir folder;
    fs::path documents = folder / "Documents";
    database::Session session = database::open_database(folder / "zerbavo.db", [] { return NOW; });

    // The path member creates nothing on disk, and make_folder reports an error when the parent is
    // missing.
    Export() { fs::create_directory(documents); }
};

TEST_F(Export, WritesTheThreeTablesIntoAFreshFolderOfTheDay) {
    session.add(database::Acheivment{.name = std::string(database::LETTERS_RECORD_NAME),
                                     .student_name = "سالم, \"الصغير\"",
                                     .questions = 4,
                                     .scores = 75,
                                     .avrage = 1.5,
                                     .correct = 3,
                                     .level = 3,
                                     .language = 0,
                                     .is_achievement = true});
    // The absent student name has to come out as an empty field, seen below as two commas in a
    // row.
    session.add(database::Acheivment{.name = std::string(database::WORDS_CHALLENGE),
                                     .student_name = std::nullopt,
                                     .questions = 2,
                                     .scores = 100,
                                     .avrage = 1,
                                     .correct = 2,
                                     .level = 1,
                                     .language = 1,
                                     .is_achievement = false});
    // A first record: with no previous holder or value, its row ends in two empty fields.
    session.add(database::RecordHistory{.challenge_name = std::string(database::LETTERS_CHALLENGE),
                                        .level = 3,
                                        .language = 0,
                                        .previous_holder = std::nullopt,
                                        .previous_record = std::nullopt,
                                        .new_holder = "سالم, \"الصغير\"",
                                        .new_record = 3});
    letter_practice::AnswerLog log(letter_practice::GUIDE_SOURCE, 0, [] { return NOW; });
    // Two answers to the same wanted letter, wrong and then right, so the attempt column should
    // read 1 and 2.
    log.record("ب", "x", false);
    log.record("ب", "ب", true);
    log.save(session);
    session.commit();

    const fs::path written = export_tables(session, documents);
    // The first 10 characters of the timestamp are the date, the first 19 the date and the time to
    // the second.
    const std::string day = database::local_timestamp(NOW).substr(0, 10);
    const std::string time = database::local_timestamp(NOW).substr(0, 19);
    EXPECT_EQ(written, documents / ("zerbavo-" + day));
    EXPECT_EQ(names_in(documents), std::set<std::string>{"zerbavo-" + day});
    EXPECT_EQ(names_in(written), (std::set<std::string>{"answers.csv", "records.csv", "rounds.csv"}));

    // Whole numbers are written without a fraction, 75 and 1, while 1.5 keeps its own. Language
    // and level appear as labels, and the flag as yes or no in Arabic.
    EXPECT_EQ(test::read_file(written / "rounds.csv"),
              "\xEF\xBB\xBF"
              "رقم الجولة,التحدي,الطالب,المستوى,اللغة,العناصر المجمعة,الصحيحة من المحاولة "
              "الأولى,الدقة %,متوسط المحاولات,أفضل إنجاز للطالب\r\n"
              "1,تحدي الحروف,\"سالم, \"\"الصغير\"\"\",مستوى المحترفين,العربية,4,3,75,1.5,نعم\r\n"
              "2,تحدي الكلمات,,المستوى المبتدئ,الإنجليزية,2,2,100,1,لا\r\n");
    EXPECT_EQ(test::read_file(written / "records.csv"),
              "\xEF\xBB\xBF"
              "التاريخ,التحدي,المستوى,اللغة,صاحب الرقم الجديد,الرقم الجديد,صاحب الرقم السابق,"
              "الرقم السابق\r\n" +
                  time + ",تحدي الحروف,مستوى المحترفين,العربية,\"سالم, \"\"الصغير\"\"\",3,,\r\n");
    EXPECT_EQ(test::read_file(written / "answers.csv"),
              "\xEF\xBB\xBF"
              "الجلسة,المصدر,اللغة,الحرف المطلوب,المكتوب,صحيح,المحاولة,الوقت\r\n"
              "1,الدليل,العربية,ب,x,لا,1," + time + "\r\n"
              "1,الدليل,العربية,ب,ب,نعم,2," + time + "\r\n");

    // A second export the same day gets a folder of its own; the first stays as it was.
    const std::string before = test::read_file(written / "rounds.csv");
    // The day's name is taken by now, so the folder gets the suffix -2.
    EXPECT_EQ(export_tables(session, documents), documents / ("zerbavo-" + day + "-2"));
    EXPECT_EQ(test::read_file(written / "rounds.csv"), before);
    EXPECT_EQ(names_in(documents).size(), 2u);
}

TEST_F(Export, AFolderThatCannotBeMadeIsSaidInArabic) {
    const std::string expected_start = "تعذر إنشاء مجلد التصدير في ";
    // Returns the error text, or an empty string if the folder was made; an empty string fails the
    // comparisons below.
    const auto refused = [&](const fs::path& where) {
        try {
            make_folder(where, "2026-12-21");
        } catch (const ExportError& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    // rfind with position 0 can match at the start alone, so a result of 0 means "starts with".
    EXPECT_EQ(refused(folder / "missing").rfind(expected_start, 0), 0u);
    const fs::path file = folder.touch("a-file");
    EXPECT_EQ(refused(file).rfind(expected_start, 0), 0u);

#ifdef __linux__
    // A local object, so it is destroyed before the fixture, and the folder is writable again when
    // the fixture cleans up.
    ReadOnlyFolder read_only(documents);
    if (!read_only.held()) GTEST_SKIP() << "root here cannot make a folder read only";
    EXPECT_EQ(refused(documents), expected_start + paths::shown(documents) +
                                      ". تأكد أن المجلد موجود وأن الكتابة فيه مسموحة.");
    // The refused attempt leaves nothing behind.
    EXPECT_TRUE(names_in(documents).empty());
#endif
}

}  // namespace
}  // namespace zerbavo::teacher_export
