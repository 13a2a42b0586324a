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

// Everything a run starts from: the month's model (reset_month_model), the history
// slots empty, no good date seen.
void start_of_run();

// Aborts with a message naming the broken property (written to the standard error
// of set-up time, which survives -close_fd_mask); the fuzzer records the input.
[[noreturn]] void fuzz_fail(const char* what);
