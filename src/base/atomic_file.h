// Crash-safe replacement of an output file (pages, charts, index, history, state):
// write to a temporary file created exclusively in the same directory, then rename it
// over the target only after every write, the flush, the sync and the close succeeded.
// Also the run's count of output files that could not be written.
#pragma once
#include <cstddef>
#include <cstdio>

struct atomic_file {
  FILE* stream = nullptr;
  char target[4096] = {};
  char temp[4096] = {};
  char* buffer = nullptr;  // the stream's own buffer, released by atomic_commit
  int error = 0;           // errno of the step that failed, 0 while all went well
};

// Opens a new temporary file beside target (target + ".tmpXXXXXX", O_EXCL, so never
// through a link) for writing. It gets the permission bits (0777 at most) of a regular
// file at target, or 0666 under the umask when the name is free or names anything
// else (a symlink at the name is replaced by the rename, never followed). false, with
// error set, when it cannot be made or an existing regular target may not be written.
bool atomic_open(atomic_file& file, const char* target);

// Flushes, syncs and closes the temporary file and renames it over the target when
// ok is true and every write succeeded; otherwise removes it. true when replaced;
// false with error set (EIO when the caller's own ok was false and nothing else failed).
bool atomic_commit(atomic_file& file, bool ok);

// The directory that holds path, as open(2) takes it, into dir: "." for a name without
// a slash, "/" for a name right under the root. false when it does not fit size bytes.
bool parent_directory(const char* path, char* dir, size_t size);

// Output files of this run that could not be written; the run ends with status 2
// when there are any.
extern int output_failures;

// Reports an output file that could not be written: "<message> <name>: <reason>" on
// standard error (levels 1 and 2), and counts it in output_failures.
void output_failed(const char* message, const char* name, int error);
