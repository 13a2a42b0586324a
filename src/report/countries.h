// The country section of the monthly page: sites summed by top-level domain into the
// country table, the pie chart of the leading countries and the table.
#pragma once

void write_top_countries();

// Starts summing the sites into the country table on a thread of its own, so that the
// sums are ready when write_top_countries (which waits for them) comes to the country
// section. The site table must not change in between. Without a thread, or without
// this call, write_top_countries sums them itself.
void begin_country_sums();
