/*
 * Creates directories and files under names that must still be free, once for Windows and once for
 * POSIX systems. NewFile::create claims the name and returns an object owning the open handle; the
 * caller writes as often as needed, then calls close to learn whether the data was flushed. System
 * failures come back as error codes. Destroying the object closes it as well, but that result is
 * lost.
 */
#include "platform/files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace zerbavo::platform {

#ifdef _WIN32

namespace {

// As the C runtime words it: the system's own text comes in the ANSI code page, not UTF-8.
std::error_code last_error() {
    // Ask right after the failed call, since another Windows call may replace the thread's last
    // error.
    switch (GetLastError()) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::make_error_code(std::errc::file_exists);
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_SHARING_VIOLATION:
            return std::make_error_code(std::errc::permission_denied);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::make_error_code(std::errc::no_space_on_device);
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_FILENAME_EXCED_RANGE:
            return std::make_error_code(std::errc::filename_too_long);
        default:
            return std::make_error_code(std::errc::io_error);
    }
}

class WindowsNewFile final : public NewFile {
public:
    explicit WindowsNewFile(HANDLE handle) : handle_(handle) {}
    ~WindowsNewFile() override { close(); }

    std::error_code write(const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            // WriteFile takes a 32-bit length, so large data goes in pieces of at most 1 GiB: 2.5
            // GiB is written as 1, 1 and 0.5.
            const DWORD piece = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
            DWORD written = 0;
            if (!WriteFile(handle_, bytes, piece, &written, nullptr)) return last_error();
            bytes += written;
            size -= written;
        }
        return {};
    }

    std::error_code close() override {
        if (handle_ == INVALID_HANDLE_VALUE) return {};
        std::error_code error;
        if (!FlushFileBuffers(handle_)) error = last_error();
        // The handle is closed even when the flush failed, and the first error is the one
        // reported.
        if (!CloseHandle(handle_) && !error) error = last_error();
        // Marks the file as closed, so a second close or the destructor's finds nothing to do.
        handle_ = INVALID_HANDLE_VALUE;
        return error;
    }

private:
    HANDLE handle_;
};

}  // namespace

std::error_code create_new_directory(const std::filesystem::path& dir) {
    if (!CreateDirectoryW(dir.c_str(), nullptr)) return last_error();
    return {};
}

// Symbolic links and junctions are reparse points, so one that leads to a directory still answers
// false.
bool is_plain_directory(const std::filesystem::path& dir) {
    const DWORD attributes = GetFileAttributesW(dir.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::unique_ptr<NewFile> NewFile::create(const std::filesystem::path& file,
                                         std::error_code& error) {
    // CREATE_NEW fails on any name that is taken; with FILE_FLAG_OPEN_REPARSE_POINT a link
    // there counts as taken instead of leading elsewhere.
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return nullptr;
    }
    error.clear();
    return std::make_unique<WindowsNewFile>(handle);
}

#else

namespace {

// Read errno before any other call can change it.
std::error_code errno_code() { return {errno, std::generic_category()}; }

class PosixNewFile final : public NewFile {
public:
    explicit PosixNewFile(int fd) : fd_(fd) {}
    ~PosixNewFile() override { close(); }

    std::error_code write(const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            // The system may take fewer bytes than offered: if 60 of 100 are written, the next
            // round offers the remaining 40.
            const ssize_t written = ::write(fd_, bytes, size);
            if (written < 0) {
                // A signal interrupted the call before anything was written, so the same bytes are
                // offered again.
                if (errno == EINTR) continue;
                return errno_code();
            }
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
        return {};
    }

    std::error_code close() override {
        if (fd_ < 0) return {};
        std::error_code error;
        if (::fsync(fd_) != 0) error = errno_code();
        if (::close(fd_) != 0 && !error) error = errno_code();
        // Cleared even after a failed close, because the number may already belong to another file
        // and must not be closed twice.
        fd_ = -1;
        return error;
    }

private:
    int fd_;
};

}  // namespace

std::error_code create_new_directory(const std::filesystem::path& dir) {
    // Fails when the name is taken, even by a link; mode 0700 admits only the owner.
    if (::mkdir(dir.c_str(), 0700) != 0) return errno_code();
    return {};
}

bool is_plain_directory(const std::filesystem::path& dir) {
    struct stat status {};
    // lstat looks at the link itself, so a link to a directory answers false.
    return ::lstat(dir.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Mode 0600 lets only the owner read and write, and O_CLOEXEC keeps the descriptor out of programs
// this process executes.
std::unique_ptr<NewFile> NewFile::create(const std::filesystem::path& file,
                                         std::error_code& error) {
    // O_EXCL fails on a link at the name as on any other file, so none is followed.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno_code();
        return nullptr;
    }
    error.clear();
    return std::make_unique<PosixNewFile>(fd);
}

#endif

}  // namespace zerbavo::platform
