// The country section: which entry a site is counted in, the order of the listed
// countries, the limit of TopCountries and a month without data.
#include "report/countries.h"
#include "report/month_page.h"
#include "report/page_fixture.h"
#include "report/site_walk.h"

#include <cmath>

namespace report_test {
namespace {

// The section as the page writes it when no side walk was started.
void countries_section() {
  side_walk none;
  write_top_countries(none);
}

using Countries = PageTest;

constexpr int unresolved = 0;
constexpr int commercial = 1;  // com
constexpr int germany = 63;    // de

TEST_F(Countries, SitesAreSummedByTheirLastLabel) {
  struct Case {
    const char* name;
    int flag;
    int entry;  // -1: not counted anywhere
  };
  const Case cases[] = {
      {"www.example.de", flag_plain, germany},
      {"example.de", flag_plain, germany},
      {"secret.example.de", flag_hidden, germany},  // hidden sites still count here
      {"*.example.de", flag_group, -1},             // groups would count twice
      {"host.Example.DE", flag_plain, unresolved},  // no folding of capitals
      {"192.168.1.20", flag_plain, unresolved},
      {"localhost", flag_plain, unresolved},
      {".de", flag_plain, unresolved},
      {"trailing.dot.", flag_plain, unresolved},
      {"unknown.label.zzz", flag_plain, unresolved},
      {"shop.example.com", flag_plain, commercial},
  };
  uint32_t bit = 1;
  uint32_t expected[country_count] = {};
  for (const Case& c : cases) {
    site(c.name, bit, 0, 0, c.flag);
    if (c.entry >= 0) expected[c.entry] += bit;
    bit <<= 1;
  }
  total_hits = bit - 1;
  capture(countries_section);
  for (int i = 0; i < country_count; ++i) EXPECT_EQ(country_table[i].count, expected[i]) << "entry " << i;
}

// The site walk split over bucket ranges gives the country table of adding the sites
// one by one in table order, to the last bit of the byte totals: with whole numbers,
// which any order sums alike, and with byte counts whose sums depend on the order (a
// value beyond 2^53 beside small ones, fractions, a country row that starts beyond
// 2^53 or at -0), which the walk in parts must not change.
TEST_F(Countries, SplitSiteWalkSumsAsTheWalkOnOneThread) {
  struct Case {
    const char* what;
    double big;       // bytes of every 97th site
    double small;     // bytes of the others
    double starting;  // bytes in the German row before the walk
  };
  const Case cases[] = {
      {"whole numbers", 4096.0, 1.0, 0.0},
      {"a value beyond 2^53", 1e16, 1.0, 0.0},
      {"fractions", 0.1, 0.7, 0.0},
      {"a row starting beyond 2^53", 1024.0, 1.0, 1e16},
      {"a row starting at -0, every site at -0", -0.0, -0.0, -0.0},
  };
  const char* const domains[] = {"de", "com", "at", "uk", "com", "de", "jp"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_month_data();
    for (int i = 0; i < 3000; ++i) {
      const std::string name = "h" + std::to_string(i) + ".example." + domains[i % 7];
      const int flag = i % 11 == 0 ? flag_hidden : i % 23 == 0 ? flag_group : flag_plain;
      site(name.c_str(), 1 + i % 5, i % 3, i % 97 == 0 ? c.big : c.small, flag);
    }
    if (std::signbit(c.small))  // an add sums into +0, so -0 is set in place
      for (hnode* head : site_table.bucket)
        for (hnode* n = head; n; n = n->next) n->bytes = -0.0;
    site_walk_job job;
    job.sum_countries = true;
    country_table[germany].bytes = c.starting;
    walk_sites(site_table, job, 1);
    std::vector<country_entry> one(country_table, country_table + country_count);
    for (int parts : {2, 5, site_parts_max}) {
      SCOPED_TRACE(parts);
      for (country_entry& entry : country_table) entry.count = entry.files = 0, entry.bytes = 0.0;
      country_table[germany].bytes = c.starting;
      walk_sites(site_table, job, parts);
      for (int row = 0; row < country_count; ++row) {
        EXPECT_EQ(country_table[row].count, one[row].count) << "row " << row;
        EXPECT_EQ(country_table[row].files, one[row].files) << "row " << row;
        EXPECT_EQ(country_table[row].bytes, one[row].bytes) << "row " << row;
        EXPECT_EQ(std::signbit(country_table[row].bytes), std::signbit(one[row].bytes)) << "row " << row;
      }
    }
  }
  EXPECT_NE(country_table[germany].count, 0u);
}

// A small table and a single processor walk on one thread; a large table gets parts
// by its size, bounded by the processors and the most parts there are.
TEST(SiteWalkParts, FollowTheTableSizeAndTheProcessors) {
  struct Case {
    size_t entries;
    int threads;
    int parts;
  };
  const Case cases[] = {
      {0, 15, 1},
      {site_split_entries - 1, 15, 1},
      {site_split_entries, 15, static_cast<int>(site_split_entries / site_part_entries)},
      {1000000, 1, 1},
      {1000000, 0, 1},
      {1000000, 3, 3},
      {1000000, 64, site_parts_max},
  };
  for (const Case& c : cases)
    EXPECT_EQ(site_walk_parts(c.entries, c.threads), c.parts) << c.entries << " entries, " << c.threads << " threads";
}

TEST_F(Countries, ListedInDescendingHitsWithTiesInTableOrder) {
  site("a.example.us", 3, 3, 3072);
  site("b.example.de", 3, 1, 1024);
  site("c.example.com", 3, 2, 2048);
  site("d.example.at", 5, 0, 0);
  total_hits = 14;
  total_files = 6;
  total_bytes = 6144;
  const std::string section = capture(countries_section);
  EXPECT_EQ(slice(section, "<TR><TD ALIGN=center>", "</TABLE>\n<P>\n"),
            R"(<TR><TD ALIGN=center><FONT SIZE="-1"><B>1</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>5</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">35.71%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>0</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">0.00%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>0</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">0.00%</FONT></TD>
<TD ALIGN=left><FONT SIZE="-1">Austria</FONT></TD></TR>
<TR><TD ALIGN=center><FONT SIZE="-1"><B>2</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>3</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">21.43%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>2</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">33.33%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>2</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">33.33%</FONT></TD>
<TD ALIGN=left><FONT SIZE="-1">US Commercial</FONT></TD></TR>
<TR><TD ALIGN=center><FONT SIZE="-1"><B>3</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>3</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">21.43%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>1</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">16.67%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>1</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">16.67%</FONT></TD>
<TD ALIGN=left><FONT SIZE="-1">Germany</FONT></TD></TR>
<TR><TD ALIGN=center><FONT SIZE="-1"><B>4</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>3</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">21.43%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>3</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">50.00%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>3</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">50.00%</FONT></TD>
<TD ALIGN=left><FONT SIZE="-1">United States</FONT></TD></TR>
<TR><TH HEIGHT=4></TH></TR>
</TABLE>
<P>
)");
  EXPECT_TRUE(contains(section, ">Top 4 of 4 Total Countries</TH>"));
}

TEST_F(Countries, TopCountriesLimitsTheRows) {
  const char* names[] = {"a.at", "b.be", "c.ch", "d.de", "e.es", "f.fr", "g.gr"};
  uint32_t hits = 10;
  for (const char* name : names) site(name, hits--, 0, 0);
  total_hits = 49;
  TopCountries = 5;
  const std::string section = capture(countries_section);
  EXPECT_TRUE(contains(section, ">Top 5 of 7 Total Countries</TH>"));
  EXPECT_TRUE(contains(section, "<B>5</B></FONT></TD>\n<TD ALIGN=right><FONT SIZE=\"-1\"><B>6</B>"));
  EXPECT_FALSE(contains(section, "<TR><TD ALIGN=center><FONT SIZE=\"-1\"><B>6</B>"));
  EXPECT_TRUE(exists("ctry_usage_015.gif"));
}

TEST_F(Countries, MonthWithoutDataStillHasAnchorChartAndEmptyTable) {
  clock_month = 3;
  clock_year = 1999;
  EXPECT_EQ(capture(countries_section), R"(<A NAME="TOPCTRYS"></A>
<IMG SRC="ctry_usage_0399.gif" ALT="Usage by Country for March 1999" HEIGHT=300 WIDTH=512><P>
<TABLE WIDTH=510 BORDER=2 CELLSPACING=1 CELLPADDING=1>
<TR><TH HEIGHT=4></TH></TR>
<TR><TH BGCOLOR="#C0C0C0" ALIGN=CENTER COLSPAN=8>Top 0 of 0 Total Countries</TH></TR>
<TR><TH HEIGHT=4></TH></TR>
<TR><TH BGCOLOR="#C0C0C0" ALIGN=center><FONT SIZE="-1">#</FONT></TH>
<TH BGCOLOR="#008040" ALIGN=center COLSPAN=2><FONT SIZE="-1">Hits</FONT></TH>
<TH BGCOLOR="#0080FF" ALIGN=center COLSPAN=2><FONT SIZE="-1">Files</FONT></TH>
<TH BGCOLOR="#FF0000" ALIGN=center COLSPAN=2><FONT SIZE="-1">KBytes</FONT></TH>
<TH BGCOLOR="#00E0FF" ALIGN=center><FONT SIZE="-1">Country</FONT></TH></TR>
<TR><TH HEIGHT=4></TH></TR>
<TR><TH HEIGHT=4></TH></TR>
</TABLE>
<P>
)");
  EXPECT_TRUE(exists("ctry_usage_0399.gif"));
}

}  // namespace
}  // namespace report_test
