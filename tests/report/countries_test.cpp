// The country section: which entry a site is counted in, the order of the listed
// countries, the limit of TopCountries and a month without data.
#include "report/countries.h"
#include "report/month_page.h"
#include "report/page_fixture.h"


namespace report_test {
namespace {

// The country section of the month in the store.
void countries_section() { write_top_countries(build_month_summary()); }

using Countries = PageTest;

// Expected positions in country_table, so they hold only while the table keeps its order. Entry 0
// takes every counted site whose last label finds no country.
constexpr int unresolved = 0;
constexpr int commercial = 1;  // com
constexpr int germany = 63;    // de

// Each name is stored as a site with its own hit count, then the section is written once and the
// whole table is compared. The cases share one run, so a name counted in the wrong entry changes
// two sums.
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
  // One bit for each case makes every sum readable as a set of names. Germany expects 1 + 2 + 4 =
  // 7, entry 0 expects 16 + 32 + 64 + 128 + 256 + 512 = 1008, and com expects 1024.
  uint32_t bit = 1;
  uint32_t expected[country_count] = {};
  for (const Case& c : cases) {
    site(c.name, bit, 0, 0, c.flag);
    // The group's bit (8) is added to no entry, so if it were counted after all, some sum would be
    // 8 too high.
    if (c.entry >= 0) expected[c.entry] += bit;
    bit <<= 1;
  }
  // After eleven cases bit is 2048, so this is 2047, the sum of all bits with the group's 8
  // included.
  total_hits = bit - 1;
  // The returned text is not needed here; the call is made because writing the section fills the
  // counts read below.
  capture(countries_section);
  for (int i = 0; i < country_count; ++i) EXPECT_EQ(country_table[i].count, expected[i]) << "entry " << i;
}

// Three countries tie at 3 hits. Their files (2, 1, 3) are not in descending order in the expected
// rows, which shows that files do not break the tie; the table order com, de, us does.
TEST_F(Countries, ListedInDescendingHitsWithTiesInTableOrder) {
  site("a.example.us", 3, 3, 3072);
  site("b.example.de", 3, 1, 1024);
  site("c.example.com", 3, 2, 2048);
  site("d.example.at", 5, 0, 0);
  // The percentages are taken from these totals, so they must match the sites above: 3 + 3 + 3 + 5
  // = 14 hits, and 5 of 14 is 35.71%. Bytes are shown in units of 1024, so 2048 of 6144 reads as 2
  // and 33.33%.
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

// Seven countries get 10 down to 4 hits, which add up to 49. With a limit of 5 the last row is
// e.es with 6 hits, while the title still names all 7.
TEST_F(Countries, TopCountriesLimitsTheRows) {
  const char* names[] = {"a.at", "b.be", "c.ch", "d.de", "e.es", "f.fr", "g.gr"};
  uint32_t hits = 10;
  for (const char* name : names) site(name, hits--, 0, 0);
  total_hits = 49;
  TopCountries = 5;
  const std::string section = capture(countries_section);
  EXPECT_TRUE(contains(section, ">Top 5 of 7 Total Countries</TH>"));
  // Rank 5 directly followed by 6 hits pins the last listed row.
  EXPECT_TRUE(contains(section, "<B>5</B></FONT></TD>\n<TD ALIGN=right><FONT SIZE=\"-1\"><B>6</B>"));
  // The centred cell is the rank. Looking for a bold 6 alone would also find the hit count of row
  // 5.
  EXPECT_FALSE(contains(section, "<TR><TD ALIGN=center><FONT SIZE=\"-1\"><B>6</B>"));
  // Chart names do not pad the year: January 2005 gives 015 here, while the page of the same month
  // is usage_0105.html.
  EXPECT_TRUE(exists("ctry_usage_015.gif"));
}

// The menu links to this section whenever TopCountries is set, whether or not the month has data,
// so the anchor must be there. The two spacer rows at the end are the one below the headings and
// the one that closes the now empty list.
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
