// The run lock: one run at a time per output directory, so that two runs never
// restore the same history and state and lose each other's records.
#pragma once

// A directory opened and locked, or the errno of the call that failed.
struct directory_lock {
  int fd = -1;     // the locked directory's descriptor; -1 when not locked
  int error = 0;   // errno of the open or of the flock when fd is -1
};

// Opens the directory at path (O_RDONLY | O_DIRECTORY) and takes an exclusive flock on
// its descriptor. When another process holds it: with wait, says so at level 2 and
// waits for it; without, fails with EWOULDBLOCK. The caller owns the descriptor.
directory_lock lock_directory(const char* path, bool wait);

// Locks the current directory (the output directory) and holds the lock until the
// process ends; no file is made for it, so nothing planted in the directory can take
// the lock's place. Returns 0 when the lock is held, else the errno of the failure.
int run_lock_take();
