// The statistics model: the whole memory of the month being collected (log clock,
// totals, trackers, day and hour series), the twelve-month history and the top-table
// working arrays, and the one function for each of its resets. One process-wide
// instance; knows nothing of HTML or files.
#pragma once
#include <cstdint>

struct hnode;
struct unode;
struct rnode;
struct anode;
struct country_entry;

// Log clock.
extern int clock_year;
extern int clock_month;  // 0: no month open
extern int clock_day;
extern int clock_hour;
extern int clock_min;
extern int clock_sec;
extern int first_day;
extern int last_day;
extern char last_stamp[15];  // 14 digits, initially "00000000000000"
extern int after_restore;

// Month totals and trackers.
extern uint64_t total_hits;
extern uint64_t total_files;
extern double total_bytes;
extern uint64_t total_sites;
extern uint64_t total_urls;
extern uint64_t total_refs;
extern uint64_t total_agents;
extern uint64_t hits_this_hour;
extern uint64_t max_hour_hits;
extern uint64_t sites_today;
extern uint64_t discard_count;  // sink for adds that must not be counted

// Series: entry d-1 for day d, entry h for hour h.
extern uint64_t day_hits[31];
extern uint64_t day_files[31];
extern uint64_t day_sites[31];
extern double day_bytes[31];
extern uint64_t hour_hits[24];
extern uint64_t hour_files[24];
extern double hour_bytes[24];

// History: slot m-1 for calendar month m; history_month 0 marks an empty slot.
extern int history_month[12];
extern int history_year[12];
extern uint64_t history_hits[12];
extern uint64_t history_files[12];
extern uint64_t history_sites[12];
extern double history_kbytes[12];
extern int history_first_day[12];
extern int history_last_day[12];

// The country table's working array (allocated by the driver, TopCountries long).
extern country_entry** top_countries;

// Zeroes the month's counters, series, response and country counts and
// max_hour_hits; first_day and last_day become 1. Leaves the clock, last_stamp,
// after_restore, hits_this_hour, sites_today, discard_count, history and tables.
void reset_counters();

// Ends the month in memory: reset_counters, empty_all_tables, visits_clear
// (stats/visits), missing_clear (stats/missing), and the country array emptied when TopCountries is above 0. Leaves the clock and the trackers.
void clear_month_data();

// The month's model back to its start-up state: the clock at 0 (last_stamp all zeros,
// no restore), the trackers (hits_this_hour, sites_today, discard_count) at 0, and
// clear_month_data. Leaves the history slots.
void reset_month_model();

// The twelve history slots empty.
void clear_history();

// The open hour's hits into max_hour_hits: they may be the month's largest.
void fold_hour_hits();
// The open day's distinct sites (sites_today) into its day_sites entry (clock_day 1 to
// 31; another day stores nothing).
void store_day_sites();
// The end of the run's last hour and day: fold_hour_hits and store_day_sites, nothing
// zeroed (the month may be saved and continued).
void close_last_day();

// Stores the month in clock_month/clock_year into its history slot, replacing what the
// slot held (the same month, or one of its name at least a year older). false, storing
// nothing, when the month is older than the newest twelve the history holds: it would
// push a newer month out.
bool store_history_month();
