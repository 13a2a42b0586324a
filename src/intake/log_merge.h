// Several logs read as one: a stable k-way merge of the logs as streams by the time
// written in each line, as the accounting reads it (the record's stamp: year, month,
// day, hour, minute, second; the zone ignored). The log whose next line is earliest
// goes first, on equal times the log named first; the lines of one log keep their
// order. A line without a valid time (one the accounting calls a bad record or a bad
// date, a header, an over-long line) comes out right after the line before it in its
// own log; at the head of a log, before any timed line. Each log holds one line of
// look-ahead, and a named file waits parked (closed) until the merge reaches it and
// is closed at its end: neither the memory nor the open files grow with the logs of a
// rotated set.
#pragma once

#include <cstddef>

struct log_stream;
struct log_failure;

// Where a merged line comes from.
struct line_origin {
  int log = 0;             // index of its log, in the order named
  unsigned long line = 0;  // its line number in that log, from 1 (an over-long line once)
};

// Starts the merge over count streams (count >= 1), opened by the caller and handed
// over: merge_stop closes them. names[i] names stream i in messages and must outlive
// the merge. false (the streams closed) when memory cannot be had.
bool merge_start(log_stream* const* streams, const char* const* names, int count);

// true between merge_start and merge_stop.
bool merge_active();

// The next line of the merge, as log_read_line hands out lines (max at most the
// parser's line_size), and where it comes from; 0 once every log has ended.
int merge_read_line(char* buf, int max, line_origin& origin);

// After a merged read that filled its buffer: drops the rest of that line from its own
// log, as log_drop_rest does.
void merge_drop_rest(char* buf, int max, void (*echo)(const char* text, bool last) = nullptr);

int merge_log_count();
const char* merge_log_name(int log);
// true when the log ended early; merge_log_failure says why.
bool merge_log_failed(int log);
log_failure merge_log_failure(int log);

// The time a line is merged by: false when it has none, else its record stamp as
// record_prepare makes it (zero after a NUL among its 14 characters). Uses buffers of
// its own, so it runs on one thread at a time.
bool merge_line_stamp(const char* line, char (&stamp)[15]);

// Closes every stream and ends the merge (safe to call twice).
void merge_stop();
