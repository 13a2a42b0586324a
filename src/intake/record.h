// The record step of the read loop: date check, restored-state and order checks,
// normalisation of the names, the log clock (hours, days, months), include and ignore
// rules, counting and groups. Starts a month roll-over through month_report, which the
// driver sets, so this unit never knows the report writer.
#pragma once

enum record_outcome { record_counted, record_ignored, record_bad_date };

extern int good_date_seen;    // set once a record passes the date check
extern char record_stamp[15]; // the last checked record's time as 14 digits

// Writes the report of the month in clock_month/clock_year (set by the driver).
extern void (*month_report)();

// The record step for the parsed log_record.
record_outcome record_step();
