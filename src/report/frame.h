// The page frame shared by every report page: report_file, the time text, the page
// head and foot with the configured HTML lines, HTML escaping of names from the log,
// and the ranked cells of the month's tables.
#pragma once
#include <cstdint>
#include <cstdio>

#include "base/atomic_file.h"
#include "base/numbers.h"
#include "summary/month_summary.h"

extern FILE* report_file;  // the page being written; one page open at a time

// The table start and spacer row shared by every table of the report pages.
extern const char table_start[];
extern const char spacer_row[];

// Write table_start or spacer_row to report_file.
void write_table_start();
void write_spacer();

// The cells of a ranked row of the month's tables: the rank, then hits, files and
// kilobytes, each with its share of the month's total.
void write_rank_cells(const month_summary& month, int rank, uint64_t hits, uint64_t files,
                      double bytes);

// Full month name of month 1-12 in the edition's language; "" outside that range.
const char* report_month_name(int month);

// value / total * 100 in double precision; 0 when the value or the total is 0.
double report_percent(double value, double total);

// Current time as "%d-%b-%Y %H:%M %Z" (local) or "%d-%b-%Y %H:%M GMT" (UTC), at
// most 31 characters, in one static buffer that the next call overwrites.
const char* current_time_text();

void write_page_head(const char* period);
void write_page_foot();

// Copies text into out (size out_size) with & < > " written as entities; the
// result is always terminated and cut at a whole character. Returns out.
const char* html_escape(const char* text, char* out, size_t out_size);

// A report page opened for writing as report_file for the life of the object, through
// an atomic_file: finish() or else the destructor commits it (the page replaces the file of its name only
// when written completely) and clears report_file. ok() is false when it cannot be
// opened. Either failure is reported with the file name and the reason and counted in
// output_failures; the previous page of that name then stays as it was.
class page_output {
 public:
  explicit page_output(const char* file_name);
  ~page_output();
  page_output(const page_output&) = delete;
  page_output& operator=(const page_output&) = delete;
  bool ok() const { return file_.stream != nullptr; }
  // Commits the page now; true when it replaced the file of its name.
  bool finish();

 private:
  atomic_file file_;
};
