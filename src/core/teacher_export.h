#pragma once
// The teachers' export: the rounds, the broken records and the judged letter answers as CSV
// files a spreadsheet program opens with its Arabic intact, in a folder of their own made fresh
// for each export. Nothing is written outside that folder, and no file in it is replaced.
//
// Errors: ExportError, whose what() is the Arabic sentence to show; the store's own StoreError
// passes through.

#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/database/database.h"

namespace zerbavo::teacher_export {

class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view ROUNDS_FILE = "rounds.csv";
inline constexpr std::string_view RECORDS_FILE = "records.csv";
inline constexpr std::string_view ANSWERS_FILE = "answers.csv";
inline constexpr std::string_view CHART_FILE = "accuracy.png";

// One field as CSV writes it: quoted when it holds a comma, a quote or a line break (quotes
// doubled); a text a spreadsheet would run as a formula (starting with = + - @ or a tab) is
// kept as text by a leading apostrophe.
std::string csv_field(std::string_view text);

// The rows with CRLF line ends, after the UTF-8 byte-order mark.
std::string csv(const std::vector<std::vector<std::string>>& rows);

// Each with a header row of Arabic column names.
std::string rounds_csv(std::span<const database::Acheivment> rows);
std::string records_csv(std::span<const database::RecordHistory> rows);
std::string answers_csv(std::span<const database::LetterAnswer> oldest_first);

// Makes a new folder in `documents` named for the day ("zerbavo-2026-12-21", then "-2", "-3"
// ... when taken). ExportError when `documents` is no folder or nothing can be made in it.
std::filesystem::path make_folder(const std::filesystem::path& documents, std::string_view day);

// Writes `bytes` to a new file `name` in `folder`; ExportError when it cannot.
std::filesystem::path write_file(const std::filesystem::path& folder, std::string_view name,
                                 std::string_view bytes);

// The three tables into a new folder in `documents`; returns the folder.
std::filesystem::path export_tables(database::Session& session,
                                    const std::filesystem::path& documents);

// Said and shown when it is done.
std::string done_message(const std::filesystem::path& folder);

}  // namespace zerbavo::teacher_export
