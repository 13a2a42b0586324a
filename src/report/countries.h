// The country section of the monthly page: sites summed by top-level domain into the
// country table, the pie chart of the leading countries and the table.
#pragma once

struct side_walk;

// The country sums: begin_country_sums starts summing the sites into the country table
// on walk's thread, so that the sums are ready when write_top_countries (which finishes
// walk) comes to the country section; the site table must not change in between.
// Without a thread, or without begin_country_sums, write_top_countries sums them
// itself. Given the walk of begin_top_sites with the country sums, write_top_countries
// finishes that walk instead (report/top_tables.h).
void begin_country_sums(side_walk& walk);
void write_top_countries(side_walk& walk);
