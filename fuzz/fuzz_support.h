// Helpers shared by the fuzz targets: a private scratch directory that becomes the
// current directory (so history, state and page files land there), quiet console
// settings, writing an input into a file, putting the month back to its start, and
// the checks that a parsed record's text fields end within their sizes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "intake/parser.h"

// Creates the scratch directory (under $FUZZ_SCRATCH, else /dev/shm, else $TMPDIR or
// /tmp), enters it, points standard output at /dev/null and sets verbosity 0. The
// directory is removed at exit. Safe to call more than once.
void fuzz_setup();

// Writes size bytes to name (relative to the scratch directory); aborts on failure,
// because a target that silently reads a stale file would fuzz nothing.
void write_input_file(const char* name, const uint8_t* data, size_t size);

// Everything a run starts from: the month's model (reset_month_model), the history
// slots empty, no good date seen.
void start_of_run();

// Aborts with a message naming the broken property (written to the standard error
// of set-up time, which survives -close_fd_mask); the fuzzer records the input.
[[noreturn]] void fuzz_fail(const char* what);

// Fails with `what` unless the text in field ends within its size.
template <size_t N>
void check_terminated(const char (&field)[N], const char* what) {
  if (::strnlen(field, N) >= N) fuzz_fail(what);
}

// Fails unless every text field the log line parser fills ends within its size.
inline void check_parsed_fields(const LogRecord& r) {
  check_terminated(r.host, "host not terminated within its field");
  check_terminated(r.date_text, "date_text not terminated within its field");
  check_terminated(r.url, "url not terminated within its field");
  check_terminated(r.referrer, "referrer not terminated within its field");
  check_terminated(r.agent, "agent not terminated within its field");
}
