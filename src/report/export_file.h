// An export file written on a thread beside the page: the file goes through an
// atomic_file like every output, but its failures are noted, not printed, so that the
// main thread reports them (output_failed) after joining the writer.
#pragma once

#include <cstdio>

#include "base/atomic_file.h"

// The failures of one export writer, in the order they happened.
struct export_failures {
  struct failure {
    const char* message;  // msg_file_open_error or msg_write_error
    char name[128];  // cut at 127 characters
    int error;
  };
  failure noted[16];
  int count = 0;  // may exceed 16; only the first 16 are kept

  void note(const char* message, const char* name, int error);
};

// Reports every noted failure on the console and counts it in output_failures, as
// output_failed does; main thread only.
void report_export_failures(const export_failures& failures);

// An export opened for writing for the life of the object: stream() is its stream, or
// nullptr when it could not be opened (noted). finish() or else the destructor commits
// it; a failed commit is noted and the previous file of that name stays.
class export_output {
 public:
  export_output(const char* file_name, export_failures& failures);
  ~export_output();
  export_output(const export_output&) = delete;
  export_output& operator=(const export_output&) = delete;
  FILE* stream() const { return file_.stream; }
  // Commits the file now; true when it replaced the file of its name.
  bool finish();

 private:
  atomic_file file_;
  export_failures& failures_;
};
