// The month's counts by response code and by country: one row per row of the lookup
// tables of lang/codes.h, each with the edition's text of its row. Cleared with the
// month's other counters (reset_counters).
#pragma once
#include <cstdint>

#include "lang/codes.h"

struct response_entry {
  const char* text;  // the edition's text for the code
  uint64_t count;    // requests of the month with that status
};

struct country_entry {
  int32_t key;        // country_key of the domain text, 0 for entry 0
  const char* text;   // the edition's name of the domain
  uint64_t count;     // hits of the month from hosts in that domain
  uint64_t files;     // files of the month from those hosts
  double bytes;       // bytes of the month from those hosts
};

extern response_entry response_table[response_count];
extern country_entry country_table[country_count];

extern response_entry response_table[response_count];
extern country_entry country_table[country_count];
