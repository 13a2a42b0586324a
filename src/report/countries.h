// The country section of the monthly page: sites summed by top-level domain into the
// country table, the pie chart of the leading countries and the table.
#pragma once

void write_top_countries();
