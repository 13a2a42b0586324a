// Compares one edition's built texts with its column of expected_texts.h, entry by
// entry: the whole catalogue, the help lines, the response-code texts, the country
// rows (domain and name) and both month lists.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lang/catalogue.h"
#include "lang/catalogue_entries.h"
#include "lang/expected_texts.h"
#include "lang/codes.h"
#include "stats/tallies.h"

namespace edition_texts {

enum class edition { en, de };

inline const char* pick(edition e, const char* en, const char* de) {
  return e == edition::en ? en : de;
}

inline void expect_catalogue(edition e) {
  // Every expected entry exists with its exact bytes ...
  for (const expected_entry& want : expected_catalogue) {
    const catalogue_text* have = nullptr;
    for (const catalogue_text& t : all_catalogue_texts)
      if (std::strcmp(t.name, want.name) == 0) have = &t;
    ASSERT_NE(have, nullptr) << want.name;
    EXPECT_STREQ(have->text, pick(e, want.en, want.de)) << want.name;
  }
  // ... and the catalogue holds nothing unexpected beyond the messages of compressed
  // and several logs (checked in each edition's own tests).
  const char* const beyond[] = {"msg_gzip_error", "msg_log_line", "msg_stdin_twice"};
  for (const catalogue_text& t : all_catalogue_texts) {
    bool extra = false;
    for (const char* name : beyond) extra = extra || std::strcmp(t.name, name) == 0;
    if (extra) continue;
    bool known = false;
    for (const expected_entry& want : expected_catalogue)
      known = known || std::strcmp(t.name, want.name) == 0;
    EXPECT_TRUE(known) << t.name;
  }
}

inline void expect_help_lines(const char* const* want, int count) {
  ASSERT_EQ(msg_help_count, count);
  for (int i = 0; i < count; ++i) EXPECT_STREQ(msg_help_lines[i], want[i]) << i;
}

inline void expect_tables(edition e) {
  for (int i = 0; i < response_count; ++i) {
    EXPECT_STREQ(response_texts[i], pick(e, expected_responses[i].en, expected_responses[i].de))
        << "response " << i;
    EXPECT_EQ(response_table[i].text, response_texts[i]) << "response " << i;
  }
  for (int i = 0; i < country_count; ++i) {
    const expected_country& want = expected_countries[i];
    EXPECT_STREQ(country_domains[i], want.domain) << "country " << i;
    EXPECT_STREQ(country_names[i], pick(e, want.en, want.de)) << "country " << i;
  }
  for (int m = 0; m < 12; ++m) {
    const expected_month& want = expected_months[m];
    EXPECT_STREQ(month_abbrev[m], pick(e, want.abbrev_en, want.abbrev_de)) << m;
    EXPECT_STREQ(month_name[m], pick(e, want.name_en, want.name_de)) << m;
  }
}

}  // namespace edition_texts
