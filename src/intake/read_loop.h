// The read loops: every line of the open log through the parser and the record step,
// in log order, with the count of their outcomes. Line by line (parse_line and
// record_step on the main thread), or with the lines parsed ahead on worker threads
// (read_ahead, then record_account); both print the same messages and give the same
// statistics and counts. An over-long line (one that fills a whole read before its end
// of line) is one bad record; the reads that continue it are dropped.
#pragma once

#include "intake/parser.h"
#include "intake/record.h"

// What became of the lines of one read_log.
struct read_counts {
  unsigned long read = 0;     // lines, an over-long one counted once
  unsigned long ignored = 0;  // the header line; records left out by the order or the rules
  unsigned long bad = 0;      // over-long lines, lines without the shape, bad dates
};

// Observers of each line, for the fuzz targets: after_parse gets the record as the
// parser left it (whatever it found), after_record the record and its outcome after the
// record step. Either may be null. They run on the main thread.
struct read_watch {
  void (*after_parse)(const LogRecord& rec) = nullptr;
  void (*after_record)(const LogRecord& rec, record_outcome outcome) = nullptr;
};

// Reads the open log to its end, or the merge of several logs while one is active
// (intake/log_merge): then a header is the first line of its own log, and a bad record
// is numbered by its log's name and its line number there. With workers above 0 and without Debug (whose
// messages show the raw lines) the lines are parsed ahead on that many worker threads
// when the threads can be had; else line by line.
read_counts read_log(int workers);
read_counts read_log(int workers, const read_watch& watch);
