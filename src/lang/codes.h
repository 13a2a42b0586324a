// Lookup tables: response codes, countries (top-level domains) and month names.
// The structure, row order, keys and codes live here and in codes.cpp; each edition
// supplies only the language columns (response_texts, country_names, month_abbrev,
// month_name). The month's counts by row are stats/tallies.h.
#pragma once
#include <cstdint>

constexpr int response_count = 41;  // entry 0: any status the table does not list
constexpr int country_count = 253;  // entry 0: unresolved / unknown hosts

// Language columns, defined once per edition.
extern const char* const response_texts[response_count];
extern const char* const country_names[country_count];
extern const char* const month_abbrev[12];  // entry m-1 for month m
extern const char* const month_name[12];    // entry m-1 for month m

// The domain codes of the country rows, entry 0 being the empty text.
extern const char* const country_domains[country_count];

// Index of the response_table entry for an HTTP status code; 0 for unlisted codes.
int response_index(int status);

// The HTTP status code of a response_table entry: response_index's inverse; 0 for
// entry 0 and for an index outside the table.
int response_status(int index);

// Key of a domain text: characters from last to first, each (signed byte - 96)
// shifted by (5 * position mod 32), summed with 32-bit wrap. Empty text gives 0.
constexpr int32_t country_key(const char* text) {
  int n = 0;
  while (text[n] != '\0') ++n;
  uint32_t key = 0;
  unsigned shift = 0;
  for (int i = n - 1; i >= 0; --i) {
    int32_t c = static_cast<signed char>(text[i]);
    key += static_cast<uint32_t>(c - 96) << (shift % 32);
    shift += 5;
  }
  return static_cast<int32_t>(key);
}

// Index of the country entry of a host name: entry of its last label's key, or 0
// for numeric addresses, names without a usable dot and unknown domains.
int country_index(const char* host);

// Index of the country entry of an ISO 3166 code in lower case ("de"), through the
// same key search as a domain label; "gb" gives the entry of "uk". 0 for a code
// without an entry and for any text that is not two letters a-z.
int country_index_of_code(const char* code);
