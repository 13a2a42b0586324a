// The messages about single log lines (over-long, cut fields, bad records, bad dates),
// counted in one place for both read loops: of each kind, the first ten of a log are
// shown with the log's name and the line's number there, the rest only counted, and at
// the end of the read one line says how many of each kind were not shown. With Debug
// every one is shown. Main thread only.
#pragma once

enum class warning_kind : unsigned char {
  oversized,
  cut_host,
  cut_date,
  cut_request,
  cut_referrer,
  bad_record,
  bad_date,
};
constexpr int warning_kind_count = 7;

// How many of each kind a log shows (without Debug).
constexpr unsigned long warnings_shown_per_log = 10;

// The line in hand: its log (the index among merged logs, 0 for a single one) and its
// number there, from 1. The read loops set it before a line's messages can come.
struct warning_place {
  int log = 0;
  unsigned long line = 0;
};
extern warning_place line_place;

// The start of a read: the counts cleared; from now on messages carry their place,
// with the log's name as log_name gives it for the index in line_place.
void warnings_begin(const char* (*log_name)(int log));

// A message about the line in hand (level 1, standard error): prints message and,
// while a read is under way, " (log, line N)", without an end of line, and returns
// true, after which the caller prints the rest (the Debug form or "\n"). false when
// the message is only counted, beyond the first ten of its kind in its log. Outside a
// read (a parse or a record step called on its own) every message is printed, without
// a place.
bool line_warning(warning_kind kind, const char* message);

// The end of the read: one line (level 1) with the count of each kind not shown, when
// any were not; then messages carry no place again.
void warnings_end();
