// The outputs of a finished month that OutputFormats asks for, from its summary: the
// page (with its charts) on the calling thread, and beside it the JSON and the CSV
// exports, each on a thread of its own; and the index's outputs.
#pragma once

#include "summary/month_summary.h"

// Writes the month's outputs; the exports' threads are joined before it returns, and
// their failures are then reported here, after the page's.
void write_month_outputs(const month_summary& s);

// The index page and index.json, as OutputFormats asks.
void write_index_outputs(const year_summary& y);
