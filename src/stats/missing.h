// Missing and failing pages of the month (MissingPages): the URLs answering 404 with
// their hits, the referrers that led to a 404 (links to missing pages, on other sites
// or this one), and the URLs answering a 5xx status with their hits. Emptied with the
// rest of the month (clear_month_data).
#pragma once
#include <cstdint>

#include "stats/tables.h"

extern unode_table missing_table;      // URL -> requests answered 404
extern rnode_table missing_ref_table;  // referrer -> requests answered 404 it led to
extern unode_table failing_table;      // URL -> requests answered 500 to 599
extern uint64_t total_missing;         // distinct entries of each table
extern uint64_t total_missing_refs;
extern uint64_t total_failing;

// The three tables emptied (their memory kept) and their counts zeroed.
void missing_clear();
