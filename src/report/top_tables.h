// The top tables of the monthly page: the busiest sites, URLs, referrers and user
// agents, picked in one pass into the N-slot working arrays without sorting.
#pragma once

struct side_walk;

// The top sites: begin_top_sites starts selecting them on walk's thread (report/site_walk),
// so that they are ready when write_top_sites (which finishes walk) comes to its
// section; the site table and the Top count must not change in between. With
// with_country_sums the same walk also sums the sites into the country table by the
// domain rule, and write_top_countries is then given this walk. Without a thread,
// write_top_sites makes the walk itself; without begin_top_sites, it only selects.
void begin_top_sites(side_walk& walk, bool with_country_sums);
void write_top_sites(side_walk& walk);
void write_top_urls();
void write_top_refs();
void write_top_agents();
