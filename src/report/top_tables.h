// The top tables of the monthly page: the busiest sites, URLs, referrers and user
// agents, picked in one pass into the N-slot working arrays without sorting.
#pragma once

void write_top_sites();

// Starts selecting the top sites on a thread of its own, so that they are ready when
// write_top_sites (which waits for them) comes to its section. The site table and the
// Top count must not change in between. Without a thread, or without this call,
// write_top_sites selects them itself.
void begin_top_sites();
void write_top_urls();
void write_top_refs();
void write_top_agents();
