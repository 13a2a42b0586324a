// English edition: catalogue texts and language columns that other units print.
#include <gtest/gtest.h>

#include <cstring>

#include "lang/catalogue.h"
#include "lang/catalogue_entries.h"
#include "lang/edition_texts.h"
#include "lang/codes.h"

namespace {

// The helpers look entries up by name in both directions, so a missing entry and an unexpected one
// both fail. An ASSERT inside a helper returns from that helper alone, so the help lines and
// tables are still compared after the catalogue has failed.
TEST(EnglishCatalogue, EveryEntryAndTableRowHasItsExactText) {
  edition_texts::expect_catalogue(edition_texts::edition::en);
  // The count comes from the array itself. This works only while expected_help_en is visible here
  // as an array, since sizeof on a pointer would give a wrong count.
  edition_texts::expect_help_lines(expected_help_en,
                                   static_cast<int>(sizeof expected_help_en / sizeof *expected_help_en));
  edition_texts::expect_tables(edition_texts::edition::en);
}

TEST(EnglishCatalogue, HelpListHas26LinesIncludingExtensionOption) {
  // The count is asserted, not merely expected, because index 25 below would read past a shorter
  // list.
  ASSERT_EQ(msg_help_count, 26);
  EXPECT_STREQ(msg_help_lines[0], "-h        = print this help message");
  EXPECT_STREQ(msg_help_lines[1], "-v -V     = print version information");
  EXPECT_STREQ(msg_help_lines[19], "-x name   = Use filename extension 'name'");
  EXPECT_STREQ(msg_help_lines[25], "-U num    = Display num top URL's");
}

TEST(EnglishCatalogue, SampleTexts) {
  EXPECT_STREQ(msg_title, "Usage Statistics for");
  EXPECT_STREQ(msg_trunc_string, "Warning: String exceeds storage size");
  EXPECT_STREQ(msg_gzip_error, "Error: Damaged compressed log file");
  EXPECT_STREQ(msg_log_line, "line");
  EXPECT_STREQ(msg_stdin_twice, "Error: Standard input named more than once");
  EXPECT_STREQ(msg_reading_run_data, "Reading previous run data..");
  EXPECT_STREQ(msg_history_not_found, "History file not found...");
  EXPECT_STREQ(msg_unique_urls, "Total Unique URL's");
}

TEST(EnglishCatalogue, MonthNames) {
  const char* abbrev[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m) EXPECT_STREQ(month_abbrev[m], abbrev[m]) << m;
  EXPECT_STREQ(month_name[0], "January");
  EXPECT_STREQ(month_name[8], "September");
  EXPECT_STREQ(month_name[11], "December");
}

TEST(EnglishCatalogue, CountryNamesSample) {
  // Names share their index with country_domains: row 252 has the domain zw and the name Zimbabwe.
  EXPECT_STREQ(country_names[0], "Unresolved/Unknown");
  EXPECT_STREQ(country_names[26], "Bosnia and Herzegovina");
  EXPECT_STREQ(country_names[50], "Cote D'Ivoire (Ivory Coast)");
  EXPECT_STREQ(country_names[232], "United Kingdom");
  EXPECT_STREQ(country_names[252], "Zimbabwe");
}

// The cast matters where char is signed: byte 0xE4 would then be -28 and pass as less than 0x80.
// An empty string counts as ASCII, and s must not be null.
bool is_plain_ascii(const char* s) {
  for (; *s; ++s)
    if (static_cast<unsigned char>(*s) >= 0x80) return false;
  return true;
}

TEST(EnglishCatalogue, EveryTextIsNonEmptyAscii) {
  for (const catalogue_text& e : all_catalogue_texts) {
    // A null text has to end the test here, because strlen on the next line would read through it.
    ASSERT_NE(e.text, nullptr) << e.name;
    EXPECT_GT(std::strlen(e.text), 0u) << e.name;
    EXPECT_TRUE(is_plain_ascii(e.text)) << e.name;
  }
  for (int i = 0; i < msg_help_count; ++i) EXPECT_TRUE(is_plain_ascii(msg_help_lines[i])) << i;
  for (int i = 0; i < response_count; ++i) EXPECT_TRUE(is_plain_ascii(response_texts[i])) << i;
  for (int i = 0; i < country_count; ++i) {
    ASSERT_NE(country_names[i], nullptr) << i;
    EXPECT_TRUE(is_plain_ascii(country_names[i])) << i;
  }
}

}  // namespace
