// The monthly report page: history slot, daily and hourly charts, then the page with
// its menu, summary, daily and hourly tables, top tables and country section.
#pragma once

// The table start and spacer row shared by every table of the report pages.
extern const char table_start[];
extern const char spacer_row[];

// Writes the page of the month in clock_month/clock_year: 0 written, 1 not opened.
int write_month_page();

void write_page_menu();
void write_month_summary();
void write_daily_table();
void write_hourly_table();

// Full month name of month 1-12 in the edition's language; "" outside that range.
const char* report_month_name(int month);

// value / total * 100 in double precision; 0 when the value or the total is 0.
double report_percent(double value, double total);
