// The page frame shared by every report page: report_file, the time text, the page
// head and foot with the configured HTML lines, HTML escaping of names from the log,
// and the side walks that run beside a page's earlier sections.
#pragma once
#include <cstdint>
#include <cstdio>
#include <thread>

#include "base/atomic_file.h"
#include "base/numbers.h"

extern FILE* report_file;  // the page being written; one page open at a time

// The table start and spacer row shared by every table of the report pages.
extern const char table_start[];
extern const char spacer_row[];

// Write table_start or spacer_row to report_file.
void write_table_start();
void write_spacer();

// The cells of a ranked row of the month's tables: the rank, then hits, files and
// kilobytes, each with its share of the month's total.
void write_rank_cells(int rank, uint64_t hits, uint64_t files, double bytes);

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

// A walk over the tables that a page writer starts on a thread of its own, so that it
// runs beside the page's earlier sections (the site walk, the country sums by address).
// finish waits for the walk started, or makes it right there when no thread could be
// had; once that is done, a later finish does nothing, so two writers that share one
// walk may both finish it. Without start, finish makes the walk it is given each time.
// The destructor waits for a walk nobody finished, so no way out of the writer leaves a
// thread running.
struct side_walk {
  std::thread thread;
  void (*started)() = nullptr;  // the walk given to start
  bool made = false;            // the started walk is done and its results are visible

  side_walk() = default;
  side_walk(const side_walk&) = delete;
  side_walk& operator=(const side_walk&) = delete;
  ~side_walk();

  // false when no thread can be had (finish then makes the walk).
  bool start(void (*walk)());
  // walk is made when start was not called.
  void finish(void (*walk)());
};
