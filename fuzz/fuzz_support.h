// Helpers shared by the fuzz targets: a private scratch directory that becomes the
// current directory (so history, state and page files land there), quiet console
// settings, writing an input into a file, feeding log text to the parser and the
// record step the way the read loop does, and putting the month back to its start.
#pragma once
#include <cstddef>
#include <cstdint>

#include "intake/record.h"

// Creates the scratch directory (under $FUZZ_SCRATCH, else /dev/shm, else $TMPDIR or
// /tmp), enters it, points standard output at /dev/null and sets verbosity 0. The
// directory is removed at exit. Safe to call more than once.
void fuzz_setup();

// Writes size bytes to name (relative to the scratch directory); aborts on failure,
// because a target that silently reads a stale file would fuzz nothing.
void write_input_file(const char* name, const uint8_t* data, size_t size);

// The month back to its start-up values: clock 0, last_stamp all zeros, no restore,
// trackers and counters zero, the history slots empty, the five tables released,
// good_date_seen clear.
void reset_month_state();

// Counts of the read loop's outcomes over one feed_log call.
struct feed_counts {
  unsigned long read = 0;
  unsigned long ignored = 0;
  unsigned long bad = 0;
};

// Hands text to the parser and the record step as the read loop does: reads of at
// most line_size - 1 characters up to and including a line feed, an over-long read
// (and its continuation reads) dropped, a "format=" first line skipped. Releases the
// month (clear_month_data) when the tables hold more than table_limit entries, so a
// long input cannot pile up memory.
// after_parse runs after every parse_line (whatever it returned), after_record after
// every record step with its outcome; either may be null.
struct feed_hooks {
  void (*after_parse)() = nullptr;
  void (*after_record)(record_outcome) = nullptr;
};
feed_counts feed_log(const uint8_t* data, size_t size, const feed_hooks& hooks = {},
                     uint32_t table_limit = 20000);

// Closes the last day and hour as the end of a run does.
void close_run();

// Aborts with a message naming the broken property (written to the standard error
// of set-up time, which survives -close_fd_mask); the fuzzer records the input.
[[noreturn]] void fuzz_fail(const char* what);
