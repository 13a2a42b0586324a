// The sections of the monthly page that Visits adds: the visit rows of the month's
// summary table, the daily table of visitors, visits and pages, and the top entry
// pages, each a view of the month summary's visit figures.
#pragma once

#include "summary/month_summary.h"

// The rows of distinct visitors, visits and pages, with the spacer that closes them.
void write_visit_rows(const month_summary& s);
void write_daily_visits(const month_summary& s);
void write_top_entry_pages(const month_summary& s);
