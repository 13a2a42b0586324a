// The top tables of the monthly page: the busiest sites, URLs, referrers and user
// agents, picked in one pass into the N-slot working arrays without sorting.
#pragma once

struct side_walk;

// The top sites: begin_top_sites starts selecting them on walk's thread, so that they
// are ready when write_top_sites (which finishes walk) comes to its section; the site
// table and the Top count must not change in between. Without a thread, or without
// begin_top_sites, write_top_sites selects them itself.
void begin_top_sites(side_walk& walk);
void write_top_sites(side_walk& walk);
void write_top_urls();
void write_top_refs();
void write_top_agents();
