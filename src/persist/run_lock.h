// The run lock: one run at a time per output directory, so that two runs never
// restore the same history and state and lose each other's records.
#pragma once

// The lock file, made in the current directory (the output directory) and left there.
extern const char run_lock_name[];

// Takes an exclusive lock (flock) on run_lock_name and holds it until the process
// ends. When another run holds it, says so at level 2 and waits for it. A lock file
// that cannot be made or locked is a warning: the run goes on without the lock.
// Returns true when the lock is held.
bool run_lock_take();
