// Visits, visitors and pages of the month: the visitor table, the month's and each
// day's counts of distinct visitors, visits and pages, and the table of entry pages
// (the first page of each visit, counted once per visit). A visitor is a site together
// with its user agent as logged (before MangleAgents shortens it), kept as a 64-bit
// hash of the two (visitor_key); a visit is a visitor's requests without a gap of more
// than VisitTimeout minutes between one and the next. Memory grows with the distinct
// visitors of the month, never with the lines; the month's data is cleared with the
// rest of the month (clear_month_data).
#pragma once
#include <cstddef>
#include <cstdint>

#include "stats/tables.h"

extern uint64_t total_visitors;  // distinct visitors of the month
extern uint64_t total_visits;
extern uint64_t total_pages;
extern uint64_t total_entry_pages;  // distinct URLs in entry_table
// Entry d-1 for day d: distinct visitors of the day, visits begun on the day, pages.
extern uint64_t day_visitors[31];
extern uint64_t day_visits[31];
extern uint64_t day_pages[31];
// The entry pages: URL and the visits that began their pages there (count).
extern unode_table entry_table;

// One visitor: its key (0 marks a free slot), the time of its newest request within
// the month (month_seconds), the last day its distinct count was made for, and whether
// its open visit has had a page yet.
struct visitor_slot {
  uint64_t key;
  uint32_t last;
  uint8_t day;
  uint8_t paged;
};

// Open addressing on the key, linear probing, a power-of-two capacity at most three
// quarters full (growth that cannot get memory fills the table further, to 15/16).
struct visitor_table {
  visitor_slot* slots = nullptr;
  size_t capacity = 0;
  size_t used = 0;
  bool full_reported = false;  // the message of a full table shown this month
};
extern visitor_table visitor_slots;

// A request's time within its month: seconds from the start of day 1.
constexpr uint32_t month_seconds(int day, int hour, int minute, int second) {
  return static_cast<uint32_t>((((day - 1) * 24 + hour) * 60 + minute) * 60 + second);
}

// The key of a visitor from the hashes of its site and of its agent; never 0.
uint64_t visitor_key(uint64_t site_hash, uint64_t agent_hash);

// The gap in seconds beyond which a visitor's next request starts a new visit:
// VisitTimeout minutes, with VisitTimeout taken within 1 to 44640 (31 days).
uint32_t visit_gap_limit();

// Counts one request of visitor key at day (1-31) and seconds (month_seconds); page:
// whether it is a page (intake/page_rule). A gap of exactly gap_limit seconds since the
// visitor's newest request continues the visit; a request older than that newest one
// (logs that are not in order) continues it too. true when the request is its visit's
// first page: the caller adds its URL to entry_table. A visitor the table has no room
// for is not counted (one message a month).
bool visit_request(uint64_t key, int day, uint32_t seconds, uint32_t gap_limit, bool page);

// Starts loading the slot where key lives or would go. Changes nothing.
void visitor_prefetch(uint64_t key);

// The visitor as the state saved it; false when it cannot be stored (no memory, or a
// key already present or 0).
bool visitor_restore(const visitor_slot& visitor);

// Counts and series zeroed, the visitor table and the entry pages emptied (their
// memory kept for the next month).
void visits_clear();
