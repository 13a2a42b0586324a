// The two counting tables, their texts taken from the edition's columns at start-up.
#include "stats/tallies.h"

response_entry response_table[response_count];
country_entry country_table[country_count];

namespace {

// The counting tables hold pointers into the edition's columns. Those columns are
// constant-initialised, so they are in place before this runs; nothing may read
// the tables before main.
struct table_filler {
  table_filler() {
    for (int i = 0; i < response_count; ++i) response_table[i] = {response_texts[i], 0};
    for (int i = 0; i < country_count; ++i)
      country_table[i] = {i == 0 ? 0 : country_key(country_domains[i]), country_names[i], 0, 0, 0.0};
  }
};

const table_filler fill_tables;

}  // namespace
