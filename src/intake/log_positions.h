// The logs of a run and their places for the incremental runs: each log's identity
// (a hash of the first bytes of its decoded text, and how many bytes were hashed), a
// log named twice found by it, the start of each log at the place an earlier run
// stopped in it, and at the end of the run the new list of positions
// (stats/positions). A log is matched by its text, whatever its name now and whether
// it is compressed; a log whose first bytes match no entry is read whole.
#pragma once

#include <cstdint>

struct log_stream;

struct log_identity {
  uint64_t hash = 0;
  uint32_t hashed = 0;  // 0: no identity (standard input, a pipe, an empty log)
};

// The identity of an open log before any of its text is handed out.
log_identity identify_log(log_stream& s);

// Two logs of one run with the same identity are the same log.
bool same_identity(const log_identity& a, const log_identity& b);

// Starts the positions of a run: no log taken yet.
void positions_begin_run();

// Takes a log of the run (in the order named, before any of its text is handed out):
// a plain file then ends at its last line end, and a log whose first bytes match a
// known entry continues at that entry's place. true when the log has an identity.
bool position_start(log_stream& s);

// How many logs position_start took that have an identity, and how many of them
// continue at a place beyond their start.
int positioned_logs();
int resumed_logs();

// The lines of a taken log before the place it continues at (0 for any other stream):
// the read loops number its lines from there.
uint64_t position_line_base(const log_stream* s);

// The read loops at the end of a taken log: the number of its last line.
void position_note_lines(const log_stream* s, uint64_t last_line);

// Before the logs are closed, at the end of their text: notes where each one stopped.
void positions_capture();

// The new list of positions: the run's logs, in order, each with the place it
// stopped at (those that stopped at their start are left out), then the earlier
// entries no log of the run matched, up to position_limit.
void positions_finish_run();
