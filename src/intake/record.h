// The record step of the read loop: the virtual-host filter, date check, restored-state
// and order checks, normalisation of the names, the log clock (hours, days, months),
// include and ignore rules, counting and groups. Starts a month roll-over through month_report, which the
// driver sets, so this unit never knows the report writer.
#pragma once

#include "base/nlist.h"
#include "stats/tables.h"

enum record_outcome { record_counted, record_ignored, record_bad_date };

extern int good_date_seen;    // set once a record passes the date check
extern char record_stamp[15]; // the last checked record's time as 14 digits

// Writes the report of the month in clock_month/clock_year (set by the driver).
extern void (*month_report)();

// The record step for the parsed log_record. A date without a known month, with a
// minute or second above 59, a day that its month does not have (Gregorian leap
// years) or a negative hour is a bad date
// (message at level 1, nothing changed). A record of a new month closes the old
// month's hour and day before month_report runs.
record_outcome record_step();

// The record step in two halves, for a read loop that parses ahead on other threads.
// record_prepare reads the date and normalises the record's names: it depends only on
// the record and the settings and touches no process-wide state. record_account does
// everything else in order, on the main thread. record_step() is the two in a row.
struct record_date {
  int month, day, year, hour, minute, second;
};

struct record_prep {
  bool date_ok = false;
  record_date time = {};
  char stamp[15] = "";  // the record's time as 14 digits when date_ok
  // The normalised names measured for their tables, when date_ok.
  name_key host_key = {}, url_key = {}, referrer_key = {}, agent_key = {};
  // With Visits: the visitor (stats/visits: the site in small letters and the agent as
  // logged), when date_ok.
  uint64_t visitor = 0;
  // With Visits, Robots apart or Browsers yes: whether the request is a page
  // (intake/page_rule), when date_ok.
  bool page = false;
  uint64_t agent_hash = 0;  // of the whole agent, when whole_agent.wanted
};

// The site adds of a counted record, when the caller has them made on another thread
// (the two site tables and their counters then belong to that thread between calls of
// site_sync): plain entries in the day's and the month's site table, and the group.
struct site_job {
  bool add = false;
  uint32_t files = 0;
  double bytes = 0;
  const nlist* group = nullptr;
};

// Set while the site adds run elsewhere: makes every site add handed out so far done,
// so that the caller may read and release the site tables.
extern void (*site_sync)();

// The time of a date field as record_prepare reads it: false for a bad date, else the
// 14 characters of the record's stamp (the order the accounting compares records in),
// zero after a NUL among them so that they compare as the accounting's texts do.
bool record_time_stamp(const char* date_text, char (&stamp)[15]);

struct LogRecord;
void record_prepare(LogRecord& rec, record_prep& prep);
// With defer, the site adds are written into it instead of being made here.
record_outcome record_account(LogRecord& rec, const record_prep& prep, site_job* defer = nullptr);
// Makes the site adds of a job for the record's host (with its key from record_prepare),
// as record_account would have made them, counting the new sites of the day and of the
// month in the two counters given (record_account gives sites_today and total_sites).
void run_site_job(const char* host, const name_key& host_key, const site_job& job,
                  uint64_t& day_sites, uint64_t& month_sites);
