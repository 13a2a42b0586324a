// The monthly report page, a view of the month summary: the daily and hourly charts,
// then the page with its menu, summary, daily and hourly tables, top tables and
// country section.
#pragma once

#include "summary/month_summary.h"

// Writes the page of the summary's month: 0 written, 1 when it could not be opened or
// written completely (reported; the previous page stays).
int write_month_page(const month_summary& s);

void write_page_menu(const month_summary& s);
void write_month_summary(const month_summary& s);
void write_daily_table(const month_summary& s);
void write_hourly_table(const month_summary& s);
