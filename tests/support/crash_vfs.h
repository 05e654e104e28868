#pragma once
// A SQLite file system over the default one that ends the process just before its Nth change
// to any file (a write, a truncation, a sync or a deletion), as a kill at that moment would: no
// destructor runs and nothing is flushed, what reached the files stays there.

namespace zerbavo::test {

// The exit status of a process the shim ended.
inline constexpr int KILLED_STATUS = 77;

// Makes the shim the default file system of this process; connections opened afterwards go
// through it. Until crash_at_change is called it only counts.
void install_crash_vfs();
// Counting starts again at 0; the process ends just before change number `n` (1 for the first).
void crash_at_change(int n);
// Changes made since the last crash_at_change (or the installation).
int changes_seen();

}  // namespace zerbavo::test
