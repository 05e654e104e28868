/*
 * Puts a counting layer between SQLite and the platform's default VFS, so that the process can be
 * ended at a chosen change to the disk. Once installed, the layer opens files through the real VFS
 * and wraps each handle. Writes, truncations, syncs and deletions pass through one shared counter
 * before they are forwarded, while reads, locks and queries go straight on. The counter runs
 * across all files together, so the database and its journal share one numbering. Install the
 * layer before opening the connection to be tested, then set the crash point just before the work
 * to be interrupted.
 */
#include "support/crash_vfs.h"

#include <sqlite3.h>

#include <cstdlib>

namespace zerbavo::test {

namespace {

sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs shim{};
int changes = 0;
int crash_at = 0;

// Runs before the real call, so the change that hits the limit never reaches the disk: with
// crash_at 3, changes 1 and 2 are made and the third is not. _Exit skips destructors and atexit
// handlers, so SQLite gets no chance to roll back or close its files. The count is at least 1 when
// compared, so a crash_at of 0 lets everything through.
void count_change() {
    if (++changes == crash_at) std::_Exit(KILLED_STATUS);
}

// SQLite sees only the base, which must stay the first member for the casts between the two
// pointer types to hold.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;  // the real file's state follows this struct in the same allocation
};

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->real; }

int shim_close(sqlite3_file* f) { return real_of(f)->pMethods->xClose(real_of(f)); }
int shim_read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    return real_of(f)->pMethods->xRead(real_of(f), data, amount, offset);
}
int shim_write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    count_change();
    return real_of(f)->pMethods->xWrite(real_of(f), data, amount, offset);
}
int shim_truncate(sqlite3_file* f, sqlite3_int64 size) {
    count_change();
    return real_of(f)->pMethods->xTruncate(real_of(f), size);
}
int shim_sync(sqlite3_file* f, int flags) {
    count_change();
    return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int shim_file_size(sqlite3_file* f, sqlite3_int64* size) {
    return real_of(f)->pMethods->xFileSize(real_of(f), size);
}
int shim_lock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xLock(real_of(f), level); }
int shim_unlock(sqlite3_file* f, int level) {
    return real_of(f)->pMethods->xUnlock(real_of(f), level);
}
int shim_check_reserved(sqlite3_file* f, int* out) {
    return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
}
int shim_file_control(sqlite3_file* f, int op, void* arg) {
    return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int shim_sector_size(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int shim_device(sqlite3_file* f) {
    return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f));
}

// Version 1 only: no shared memory and no memory mapping, which a rollback journal never needs.
const sqlite3_io_methods SHIM_METHODS = {1,
                                         shim_close,
                                         shim_read,
                                         shim_write,
                                         shim_truncate,
                                         shim_sync,
                                         shim_file_size,
                                         shim_lock,
                                         shim_unlock,
                                         shim_check_reserved,
                                         shim_file_control,
                                         shim_sector_size,
                                         shim_device,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};

// Opening is not counted, even when it creates the file.
int shim_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    auto* shim_file = reinterpret_cast<ShimFile*>(file);
    // SQLite allocates szOsFile bytes for each handle; the real VFS gets the part just past this
    // header.
    shim_file->real = reinterpret_cast<sqlite3_file*>(shim_file + 1);
    const int rc = real_vfs->xOpen(real_vfs, name, shim_file->real, flags, out_flags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so the shim's
    // pointer is null exactly when the real one is.
    shim_file->base.pMethods = shim_file->real->pMethods ? &SHIM_METHODS : nullptr;
    return rc;
}
// Counted because deleting a rollback journal is what commits a transaction in SQLite's delete
// mode; ending here leaves the journal behind for the next open to roll back.
int shim_delete(sqlite3_vfs*, const char* name, int sync_dir) {
    count_change();
    return real_vfs->xDelete(real_vfs, name, sync_dir);
}
int shim_access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return real_vfs->xAccess(real_vfs, name, flags, out);
}
int shim_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return real_vfs->xFullPathname(real_vfs, name, size, out);
}
void* shim_dl_open(sqlite3_vfs*, const char* name) { return real_vfs->xDlOpen(real_vfs, name); }
void shim_dl_error(sqlite3_vfs*, int size, char* out) { real_vfs->xDlError(real_vfs, size, out); }
void (*shim_dl_sym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return real_vfs->xDlSym(real_vfs, handle, symbol);
}
void shim_dl_close(sqlite3_vfs*, void* handle) { real_vfs->xDlClose(real_vfs, handle); }
int shim_randomness(sqlite3_vfs*, int size, char* out) {
    return real_vfs->xRandomness(real_vfs, size, out);
}
int shim_sleep(sqlite3_vfs*, int micros) { return real_vfs->xSleep(real_vfs, micros); }
int shim_current_time(sqlite3_vfs*, double* now) { return real_vfs->xCurrentTime(real_vfs, now); }
int shim_last_error(sqlite3_vfs*, int size, char* out) {
    return real_vfs->xGetLastError(real_vfs, size, out);
}
int shim_current_time_int64(sqlite3_vfs*, sqlite3_int64* now) {
    return real_vfs->xCurrentTimeInt64(real_vfs, now);
}

}  // namespace

void install_crash_vfs() {
    // A second pass would find the shim itself as the default, and every call would then forward
    // to itself without end.
    if (real_vfs) return;
    real_vfs = sqlite3_vfs_find(nullptr);
    shim.iVersion = 2;
    // Room for both parts of a handle: with 8-byte pointers, 16 bytes plus whatever the real VFS
    // asks for.
    shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + real_vfs->szOsFile;
    shim.mxPathname = real_vfs->mxPathname;
    shim.zName = "zerbavo-crash";
    shim.xOpen = shim_open;
    shim.xDelete = shim_delete;
    shim.xAccess = shim_access;
    shim.xFullPathname = shim_full_pathname;
    shim.xDlOpen = shim_dl_open;
    shim.xDlError = shim_dl_error;
    shim.xDlSym = shim_dl_sym;
    shim.xDlClose = shim_dl_close;
    shim.xRandomness = shim_randomness;
    shim.xSleep = shim_sleep;
    shim.xCurrentTime = shim_current_time;
    shim.xGetLastError = shim_last_error;
    shim.xCurrentTimeInt64 = shim_current_time_int64;
    // The 1 makes the shim the default, so connections that name no VFS go through it.
    sqlite3_vfs_register(&shim, 1);
}

// Restarts the count, so n is relative to this call and earlier changes do not matter.
void crash_at_change(int n) {
    changes = 0;
    crash_at = n;
}

int changes_seen() { return changes; }

}  // namespace zerbavo::test
