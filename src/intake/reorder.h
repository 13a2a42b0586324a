// Lines held back for ReorderSeconds: a line that a server wrote a little after later
// ones (a slow request is written when it ends) is put back into time order before it
// reaches the accounting, so that it is counted in its own hour. Both read loops hold
// their prepared lines here between the parse and record_account; what comes out, and
// when, depends only on the lines' times and their order, so both give the same result.
//
// A held line goes on once a line more than the window newer than it arrives, at the
// end of the input, or when reorder_max_lines are held (the oldest first). It goes on
// in the order of its time, lines of equal time in the order they were read. A line
// later than the window reaches the accounting behind the lines that went on before it
// and is judged by the clock as without the buffer. Lines without a usable time are
// never held.
#pragma once

#include <cstdint>

#include "intake/read_ahead.h"
#include "intake/record.h"

// The most lines held at once. At that count the oldest goes on before its time.
constexpr int reorder_max_lines = 32768;

// A record's time in seconds, for the window: the calendar days of its date (any day
// number 1 to 31 of any month counts on from the month's first day) and its time of day
// as the accounting reads them.
int64_t reorder_time(const record_date& t);

// Starts holding lines for window seconds (window > 0). false when the memory for the
// first slots cannot be had: the caller then reads without holding.
bool reorder_start(long window);
bool reorder_active();
// Releases every slot; held lines are dropped, so the caller takes them first.
void reorder_stop();

// The slot the next line is read into; nullptr when reorder_max_lines are held (or no
// memory for another slot can be had): the caller hands on the oldest first. The slot
// stays the next one until it is held.
parsed_line* reorder_slot();
// Holds the line in the slot last given by reorder_slot, at time seconds.
void reorder_hold(parsed_line* line, int64_t seconds);
// The oldest held line when it is more than the window older than seconds, else
// nullptr. The line is no longer held; it stays valid until the next line is read into
// a slot.
parsed_line* reorder_due(int64_t seconds);
// The oldest held line whatever its time, nullptr when none is held. As reorder_due.
parsed_line* reorder_oldest();
// true the first time reorder_slot has found reorder_max_lines held in this run.
bool reorder_cap_news();
