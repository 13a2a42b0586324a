// The top tables of the monthly page: the busiest sites, URLs, referrers and user
// agents, picked in one pass into the N-slot working arrays without sorting.
#pragma once

void write_top_sites();
void write_top_urls();
void write_top_refs();
void write_top_agents();
