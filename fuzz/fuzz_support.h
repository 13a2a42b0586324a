// Helpers shared by the fuzz targets: a private scratch directory that becomes the
// current directory (so history, state and page files land there), quiet console
// settings, writing an input into a file and putting the month back to its start.
#pragma once
#include <cstddef>
#include <cstdint>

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

// Closes the last day and hour as the end of a run does.
void close_run();

// Aborts with a message naming the broken property (written to the standard error
// of set-up time, which survives -close_fd_mask); the fuzzer records the input.
[[noreturn]] void fuzz_fail(const char* what);
