// The index page, a view of the year summary: the year chart and the table of the
// last twelve months, newest first.
#pragma once

#include "summary/month_summary.h"

// 0 written, 1 when the file cannot be opened or written completely (reported; the
// previous page stays).
int write_index_page(const year_summary& y);
