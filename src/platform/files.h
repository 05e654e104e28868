#pragma once
// Files and folders that nobody else can have put in our way: each is created new, and a link
// (or any other reparse point) at its name is never followed.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <system_error>

namespace zerbavo::platform {

// Creates the folder `dir`, which must not exist in any form; on POSIX only its owner may enter.
std::error_code create_new_directory(const std::filesystem::path& dir);

// True when `dir` is a folder itself, not a link or a reparse point leading to one.
bool is_plain_directory(const std::filesystem::path& dir);

// A file created for writing that did not exist before, not even as a link.
class NewFile {
public:
    // Null with `error` set when the name is taken or the file cannot be made.
    static std::unique_ptr<NewFile> create(const std::filesystem::path& file,
                                           std::error_code& error);
    virtual ~NewFile() = default;
    virtual std::error_code write(const void* data, std::size_t size) = 0;
    // Flushes to the disk and closes; a later call does nothing.
    virtual std::error_code close() = 0;
};

}  // namespace zerbavo::platform
