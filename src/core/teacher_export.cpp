/*
 * Turns rows read from the database session into CSV text and stores that text in a newly created
 * folder. export_tables drives the work: it reads the three tables, makes the folder, then writes
 * one file after another. The row builders only lay out plain strings; csv joins them and passes
 * each cell, headers included, through csv_field, so quoting happens in one place. A folder or
 * file that cannot be made ends the export with ExportError, and files written before that point
 * stay on disk.
 */
#include "core/teacher_export.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "core/letter_practice.h"
#include "core/paths.h"
#include "core/round_summary.h"
#include "core/vocabulary.h"

namespace zerbavo::teacher_export {

namespace fs = std::filesystem;

namespace {

// Excel, for one, may read a CSV without this mark in the system's code page and garble the
// Arabic.
constexpr std::string_view BOM = "\xEF\xBB\xBF";
// Bounds the search in make_folder: the plain name, then the suffixes -2 to -999.
constexpr int MOST_FOLDERS_A_DAY = 999;

// A missing value becomes an empty cell, which keeps it apart from a real 0.
std::string number(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

// Three outcomes: yes, no, or an empty cell when the value is not known.
std::string yes_no(const std::optional<bool>& value) {
    if (!value) return {};
    return *value ? "نعم" : "لا";
}

// A source that matches none of the three constants is exported under its stored name, so its row
// still says where it came from.
std::string source_label(std::string_view source) {
    if (source == letter_practice::ROUND_SOURCE) return "جولة";
    if (source == letter_practice::GUIDE_SOURCE) return "الدليل";
    if (source == letter_practice::DRILL_SOURCE) return "التدريب";
    return std::string(source);
}

}  // namespace

std::string csv_field(std::string_view text) {
    std::string field(text);
    // The apostrophe goes in before the quoting test, so a field can get both: =1,2 becomes '=1,2
    // and then "'=1,2". Numbers pass through here too, so -5 is written as '-5.
    if (!field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string::npos)
        field.insert(field.begin(), '\'');
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string csv(const std::vector<std::vector<std::string>>& rows) {
    std::string text(BOM);
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) text += ',';
            text += csv_field(row[i]);
        }
        // The last row ends in CRLF as well; an empty list of rows gives the mark alone.
        text += "\r\n";
    }
    return text;
}

std::string rounds_csv(std::span<const database::Acheivment> rows) {
    // Headers and cells are matched by position only, so a column added or moved here must be
    // added or moved in the push_back below too. A missing level leaves its cell empty, while a
    // missing language gets the label of language 0.
    std::vector<std::vector<std::string>> table{
        {"رقم الجولة", "التحدي", "الطالب", "المستوى", "اللغة", "العناصر المجمعة",
         "الصحيحة من المحاولة الأولى", "الدقة %", "متوسط المحاولات", "أفضل إنجاز للطالب"}};
    for (const auto& r : rows)
        table.push_back({std::to_string(r.id), database::canonical_challenge_name(r.name),
                         r.student_name.value_or(""),
                         r.level ? database::level_label(*r.level) : std::string(),
                         database::language_label(r.language.value_or(0)), number(r.questions),
                         number(r.correct), number(r.scores),
                         r.avrage ? round_summary::format_number(*r.avrage) : std::string(),
                         yes_no(r.is_achievement)});
    return csv(table);
}

std::string records_csv(std::span<const database::RecordHistory> rows) {
    std::vector<std::vector<std::string>> table{{"التاريخ", "التحدي", "المستوى", "اللغة",
                                                 "صاحب الرقم الجديد", "الرقم الجديد",
                                                 "صاحب الرقم السابق", "الرقم السابق"}};
    // substr keeps at most 19 characters, the length of "2026-12-21 10:15:30", and leaves a
    // shorter timestamp whole.
    for (const auto& r : rows)
        table.push_back({r.broken_at ? r.broken_at->substr(0, 19) : std::string(),
                         database::canonical_challenge_name(r.challenge_name),
                         database::level_label(r.level),
                         database::language_label(r.language.value_or(0)), r.new_holder,
                         std::to_string(r.new_record), r.previous_holder.value_or(""),
                         number(r.previous_record)});
    return csv(table);
}

std::string answers_csv(std::span<const database::LetterAnswer> oldest_first) {
    std::vector<std::vector<std::string>> table{{"الجلسة", "المصدر", "اللغة", "الحرف المطلوب",
                                                 "المكتوب", "صحيح", "المحاولة", "الوقت"}};
    // Rows are written in the order given; putting the oldest first is the caller's job.
    for (const auto& a : oldest_first)
        table.push_back({std::to_string(a.round_number), source_label(a.source),
                         database::language_label(a.language), a.asked, a.typed,
                         a.correct ? "نعم" : "لا", number(a.attempt),
                         a.answered_at ? a.answered_at->substr(0, 19) : std::string()});
    return csv(table);
}

fs::path make_folder(const fs::path& documents, std::string_view day) {
    const std::string failed = "تعذر إنشاء مجلد التصدير في " + paths::shown(documents) +
                               ". تأكد أن المجلد موجود وأن الكتابة فيه مسموحة.";
    std::error_code error;
    // The error_code overload returns false on a failed lookup instead of throwing, so a missing
    // or unreadable path also ends in ExportError.
    if (!fs::is_directory(documents, error)) throw ExportError(failed);
    const std::string base = "zerbavo-" + std::string(day);
    // With "zerbavo-2026-12-21" and its "-2" already there, n = 3 gives "zerbavo-2026-12-21-3".
    for (int n = 1; n <= MOST_FOLDERS_A_DAY; ++n) {
        const fs::path folder =
            documents / paths::from_utf8(n == 1 ? base : base + "-" + std::to_string(n));
        // True only when this call made the folder. Creating it is itself the test for a free
        // name, so two exports running at once cannot both be given the same folder.
        if (fs::create_directory(folder, error)) return folder;
        // Taken: try the next name. Anything else will not get better with another name.
        if (error || !fs::exists(folder)) break;
    }
    throw ExportError(failed);
}

fs::path write_file(const fs::path& folder, std::string_view name, std::string_view bytes) {
    const fs::path file = folder / paths::from_utf8(name);
    std::error_code error;
    // exists also returns false when the lookup fails, so the error is tested as well: an unknown
    // state counts as a failure, not as a free name.
    if (!fs::exists(file, error) && !error) {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so the stream is tested after it; a failed open,
        // write or flush all show up in that one test.
        out.close();
        if (out) return file;
    }
    throw ExportError("تعذر كتابة الملف " + paths::shown(file) + ".");
}

fs::path export_tables(database::Session& session, const fs::path& documents) {
    // All reading comes before make_folder, so an error from the store leaves no empty folder
    // behind.
    const auto rounds = session.select();
    const auto records = session.select_history();
    auto answers = session.select_letter_answers();
    // answers_csv takes the oldest first, so this relies on the select giving the newest first.
    std::reverse(answers.begin(), answers.end());
    const fs::path folder =
        make_folder(documents, database::local_timestamp(session.now()).substr(0, 10));
    write_file(folder, ROUNDS_FILE, rounds_csv(rounds));
    write_file(folder, RECORDS_FILE, records_csv(records));
    write_file(folder, ANSWERS_FILE, answers_csv(answers));
    return folder;
}

std::string done_message(const fs::path& folder) {
    return "تم تصدير الجولات والأرقام القياسية وإجابات الحروف والرسم البياني للدقة إلى المجلد " +
           paths::shown(folder) + ".";
}

}  // namespace zerbavo::teacher_export
