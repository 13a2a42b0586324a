// Crash-safe replacement of a file: write to a temporary file in the same directory,
// then rename it over the target only after every write and the close succeeded.
#pragma once
#include <cstdio>

struct atomic_file {
  FILE* stream = nullptr;
  char target[4096] = {};
  char temp[4096] = {};
  char* buffer = nullptr;  // the stream's own buffer, released by atomic_commit
};

// Opens a temporary file beside target (target + ".tmpXXXXXX") for writing, with the
// target's permission bits, or those a newly created file would get when there is no
// target yet. false when it cannot be made or an existing target may not be written.
bool atomic_open(atomic_file& file, const char* target);

// Flushes, syncs and closes the temporary file and renames it over the target when
// ok is true and every write succeeded; otherwise removes it. true when replaced.
bool atomic_commit(atomic_file& file, bool ok);
