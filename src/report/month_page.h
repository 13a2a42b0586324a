// The monthly report page: history slot, daily and hourly charts, then the page with
// its menu, summary, daily and hourly tables, top tables and country section.
#pragma once

// Writes the page of the month in clock_month/clock_year: 0 written, 1 when it could
// not be opened or written completely (reported; the previous page stays).
int write_month_page();

void write_page_menu();
void write_month_summary();
void write_daily_table();
void write_hourly_table();
