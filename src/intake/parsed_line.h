// A parsed line as the read loops hand it to the accounting: the line's record, its
// preparation and what the parse found, in the memory of the thread that accounts it
// (the threaded reader copies it out of its ring; the lines held back for
// ReorderSeconds keep it in slots of their own).
#pragma once

#include <cstdint>

#include "intake/parser.h"
#include "intake/record.h"

// A line as the main thread takes it: copied out of the ring into the main thread's own
// memory, so that the accounting reads and writes only this processor's cache lines.
struct parsed_line {
  const char* line = nullptr;  // not kept: only Debug shows the split line, and it reads
                               // line by line
  bool overlong = false;       // the read filled the line buffer; the rest was dropped
  bool shaped = false;         // parse_fields found the shape of a log line
  bool header = false;         // not shaped, the log's first line, begins "format="
  bool in_order = false;       // with a window: may go on at once behind the held lines
                               // when none of those is newer
  int64_t seconds = 0;         // with a window, when shaped with a usable date: its time
                               // (reorder_time), unless a rest line the main thread parsed
  site_job* defer = nullptr;   // the line's site job in the ring when the site thread runs
  record_prep prep;            // when shaped
  parse_notes notes;
  LogRecord rec;               // when shaped
  int log = 0;                 // with several logs merged: the line's log and its number there
  unsigned long log_line = 0;
};
