// The monthly page: menu conditions, listed days, hourly anchor rules, the averages'
// guard against an empty day range, and a page that cannot be opened.
#include <sys/stat.h>

#include <climits>

#include "report/month_page.h"
#include "report/page_fixture.h"

namespace report_test {
namespace {

using MonthPage = PageTest;

// The daily link is there in every case. The hourly link needs the graph or the table, the other
// links need a limit above 0, and referrers and agents also need a total above 0 in the month.
TEST_F(MonthPage, MenuLinksFollowSettingsAndMonthTotals) {
  struct Case {
    const char* what;
    int graph, stats, sites, urls, refs, agents, countries;
    uint64_t total_refs, total_agents;
    const char* links;  // the letters of the expected links, in order
  };
  const Case cases[] = {
      {"everything", 1, 1, 30, 30, 30, 15, 50, 2, 3, "DHSURAC"},
      {"no referrer or agent in the month", 1, 1, 30, 30, 30, 15, 50, 0, 0, "DHSUC"},
      {"hourly graph off, table on", 0, 1, 30, 30, 30, 15, 50, 2, 3, "DHSURAC"},
      {"hourly graph on, table off", 1, 0, 30, 30, 30, 15, 50, 2, 3, "DHSURAC"},
      {"both hourly parts off", 0, 0, 30, 30, 30, 15, 50, 2, 3, "DSURAC"},
      {"every top section off", 1, 1, 0, 0, 0, 0, 0, 2, 3, "DH"},
  };
  // Only the text of each link comes from here. The expected order is that of the letters in the
  // case, so rearranging this table changes nothing.
  const std::pair<char, const char*> link_lines[] = {
      {'D', "<A HREF=\"#DAYSTATS\">[Daily Statistics]</A>\n"},
      {'H', "<A HREF=\"#HOURSTATS\">[Hourly Statistics]</A>\n"},
      {'S', "<A HREF=\"#TOPSITES\">[Sites]</A>\n"},
      {'U', "<A HREF=\"#TOPURLS\">[URL's]</A>\n"},
      {'R', "<A HREF=\"#TOPREFS\">[Referrers]</A>\n"},
      {'A', "<A HREF=\"#TOPAGENTS\">[Agents]</A>\n"},
      {'C', "<A HREF=\"#TOPCTRYS\">[Countries]</A>\n"},
  };
  for (const Case& c : cases) {
    HourlyGraph = c.graph;
    HourlyStats = c.stats;
    TopSites = c.sites;
    TopURLs = c.urls;
    TopReferrers = c.refs;
    TopAgents = c.agents;
    TopCountries = c.countries;
    total_refs = c.total_refs;
    total_agents = c.total_agents;
    // The surrounding SMALL lines belong to every menu, so the comparison covers the whole output
    // and an extra link fails as surely as a missing one.
    std::string expected = "<SMALL>\n";
    // A letter without an entry in link_lines adds nothing to the expected text, so a new link
    // needs a line there too.
    for (const char* letter = c.links; *letter; ++letter)
      for (const auto& link : link_lines)
        if (link.first == *letter) expected += link.second;
    expected += "</SMALL>\n<P>\n";
    EXPECT_EQ(capture(of_summary(write_page_menu)), expected) << c.what;
  }
}

// The sample month is first filled with referrers, then both their table and their total are
// cleared, so that the two agree on a month without any.
TEST_F(MonthPage, NoReferrersMeansNoSummaryRowAndNoSection) {
  fill_sample_month();
  rnode_table_empty(ref_table);
  total_refs = 0;
  ASSERT_EQ(write_page(), 0);
  const std::string page = read_file("usage_0105.html");
  EXPECT_FALSE(contains(page, "#TOPREFS"));
  // The plain name also matches the section's anchor, while the check above looks for the menu
  // link only.
  EXPECT_FALSE(contains(page, "TOPREFS"));
  EXPECT_FALSE(contains(page, "Total Unique Referrers"));
  // The agents row is still expected, which shows that only the referrer row was dropped and not
  // the rest of the summary.
  EXPECT_TRUE(contains(page, "Total Unique User Agents"));
}

// The list starts at the first day that has hits, day 5, although first_day is 2. Day 6 lies
// inside the range and keeps its row of zeros, and the list ends at last_day.
TEST_F(MonthPage, DailyTableRunsFromFirstDayWithHitsToLastDay) {
  clock_month = 3;
  clock_year = 1999;
  first_day = 2;  // the clock's first day plays no part
  last_day = 7;
  total_hits = 3;
  total_files = 3;
  // One site for the whole month that comes on both days: each of the two rows shows 100.00%, so
  // the daily site shares need not add up to 100.
  total_sites = 1;
  total_bytes = 3072;
  // The day arrays start at 0, so index 4 is day 5 and index 6 is day 7. Two of three hits give
  // 66.67%, and 2048 of 3072 bytes show as 2 and 66.67%.
  day_hits[4] = 2, day_files[4] = 2, day_sites[4] = 1, day_bytes[4] = 2048;
  day_hits[6] = 1, day_files[6] = 1, day_sites[6] = 1, day_bytes[6] = 1024;
  const std::string table = capture(of_summary(write_daily_table));
  EXPECT_EQ(slice(table, "<TR><TD ALIGN=center>", "</TABLE>\n<P>\n"),
            R"(<TR><TD ALIGN=center><FONT SIZE="-1"><B>5</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>2</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">66.67%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>2</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">66.67%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>1</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">100.00%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>2</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">66.67%</FONT></TD></TR>
<TR><TD ALIGN=center><FONT SIZE="-1"><B>6</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>0</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">0.00%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>0</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">0.00%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>0</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">0.00%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>0</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">0.00%</FONT></TD></TR>
<TR><TD ALIGN=center><FONT SIZE="-1"><B>7</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>1</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">33.33%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>1</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">33.33%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>1</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">100.00%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>1</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">33.33%</FONT></TD></TR>
<TR><TH HEIGHT=4></TH></TR>
</TABLE>
<P>
)");
}

// No day has hits to start from, yet one row is written. All counts are 0 in this month, so a bold
// 1 or 2 can only be a day number.
TEST_F(MonthPage, EmptyMonthListsDayOneOnly) {
  const std::string table = capture(of_summary(write_daily_table));
  EXPECT_TRUE(contains(table, "<B>1</B></FONT></TD>\n"));
  EXPECT_FALSE(contains(table, "<B>2</B></FONT></TD>\n"));
}

// Runs the whole page through the four combinations of graph and table, and checks the image tag,
// the chart file, the table title and the anchor each time.
TEST_F(MonthPage, HourlyAnchorAndImageFollowGraphAndTableSettings) {
  struct Case {
    int graph, stats;
    bool image, table;
  };
  const Case cases[] = {{1, 1, true, true}, {0, 1, false, true}, {1, 0, true, false}, {0, 0, false, false}};
  for (const Case& c : cases) {
    HourlyGraph = c.graph;
    HourlyStats = c.stats;
    // An earlier case may have written this chart. Left in place, it would make the check for the
    // file fail in a case where the graph is off. Removing a file that does not exist is no error,
    // so the first round passes too.
    std::filesystem::remove("hourly_usage_015.gif");
    ASSERT_EQ(write_page(), 0);
    const std::string page = read_file("usage_0105.html");
    const std::string where = "graph " + std::to_string(c.graph) + " stats " + std::to_string(c.stats);
    EXPECT_EQ(contains(page, "<IMG SRC=\"hourly_usage_015.gif\""), c.image) << where;
    EXPECT_EQ(exists("hourly_usage_015.gif"), c.image) << where;
    EXPECT_EQ(contains(page, "COLSPAN=10 ALIGN=center>Hourly Statistics for January 2005"), c.table) << where;
    // One anchor whenever either part is shown: before the image, else before the table.
    const size_t anchor = page.find("<A NAME=\"HOURSTATS\"></A>\n");
    EXPECT_EQ(anchor != std::string::npos, c.image || c.table) << where;
    if (anchor != std::string::npos) {
      // Searching on from one character past the first anchor finds a second one, which would make
      // the menu's link ambiguous.
      EXPECT_EQ(page.find("<A NAME=\"HOURSTATS\">", anchor + 1), std::string::npos) << where;
      // Joining the anchor to what follows it checks its place as well: it must stand directly
      // before the image, or before the table when there is no image.
      const char* next = c.image ? "<A NAME=\"HOURSTATS\"></A>\n<IMG SRC=\"hourly_usage_015.gif\""
                                 : "<A NAME=\"HOURSTATS\"></A>\n<TABLE WIDTH=510";
      EXPECT_TRUE(contains(page, next)) << where;
    }
  }
}

// The same days feed three averages, which are all rounded down. Over days 1 to 3, 100 hits give
// 33 a day and, over 72 hours, 1 an hour; the 50 hits of hour 0 give 16. With one day they give
// 100, 4 and 50.
TEST_F(MonthPage, AveragesUseIntegerDivisionAndNeverDivideByZero) {
  struct Case {
    int first, last;
    const char* per_day;
    const char* per_hour;
    const char* hour_avg;  // average cells of hour 0: hits and files
  };
  const Case cases[] = {
      {1, 3, "33", "1", "<B>16</B>"},        // 100 hits over 3 days; hour 0 holds 50
      {10, 9, "100", "4", "<B>50</B>"},      // a damaged clock counts as one day
      {5, -30, "100", "4", "<B>50</B>"},
      {INT_MIN, INT_MAX, "0", "0", "<B>0</B>"},  // the widest range: 2^32 days, no overflow
  };
  for (const Case& c : cases) {
    // For 10..9 the count is 0 and for 5..-30 it is -34; both must end up as one day. The widest
    // range needs more than 32 bits: wrapped to 0, it would pass for one day and show 100 in place
    // of 0.
    first_day = c.first;
    last_day = c.last;
    total_hits = 100;
    hour_hits[0] = 50;
    const std::string summary = capture(of_summary(write_month_summary));
    // The label and its value are searched as one text, because a number such as 4 or 100 can
    // stand in other rows of the summary.
    EXPECT_TRUE(contains(summary, std::string("Avg Hits per Day</FONT></TD>\n<TD ALIGN=right><FONT SIZE=\"-1\"><B>") +
                                      c.per_day + "</B>"))
        << c.first << ".." << c.last;
    EXPECT_TRUE(contains(summary, std::string("Avg Hits per Hour</FONT></TD>\n<TD ALIGN=right><FONT SIZE=\"-1\"><B>") +
                                      c.per_hour + "</B>"))
        << c.first << ".." << c.last;
    const std::string hourly = capture(of_summary(write_hourly_table));
    // The text starts at the row's hour cell, so the value compared is the first cell after hour
    // 0, the average of its hits.
    EXPECT_TRUE(contains(hourly, std::string("<TR><TD ALIGN=center><FONT SIZE=\"-1\"><B>0</B></FONT></TD>\n"
                                             "<TD ALIGN=right><FONT SIZE=\"-1\">") +
                                     c.hour_avg))
        << c.first << ".." << c.last;
  }
}

// Counts are given to two codes only, 1 + 4 = 5 hits, and the summary must list exactly those.
TEST_F(MonthPage, ResponseRowsOnlyForCodesThatCounted) {
  total_hits = 5;
  // Entry 0 is the one for undefined codes and is printed without a number.
  response_table[0].count = 1;
  response_table[response_index(505)].count = 4;
  const std::string summary = capture(of_summary(write_month_summary));
  // The text runs from the spacer above the rows to the end of the table, so another row before,
  // between or after these two would break the match.
  EXPECT_TRUE(contains(summary,
                       "<TR><TH HEIGHT=4></TH></TR>\n"
                       "<TR><TD><FONT SIZE=\"-1\">Undefined response code</FONT></TD>\n"
                       "<TD ALIGN=right><FONT SIZE=\"-1\"><B>1</B></FONT></TD></TR>\n"
                       "<TR><TD><FONT SIZE=\"-1\">Code 505 - HTTP Version Not Supported</FONT></TD>\n"
                       "<TD ALIGN=right><FONT SIZE=\"-1\"><B>4</B></FONT></TD></TR>\n"
                       "<TR><TH HEIGHT=4></TH></TR>\n</TABLE>\n<P>\n"));
  EXPECT_FALSE(contains(summary, "Code 200"));
}

// Both charts are expected although the page itself fails, so a caller that gets 1 back still
// finds new image files in the directory.
TEST_F(MonthPage, UnwritablePageReportsAndLeavesTheChartsWrittenAndTheHistoryAlone) {
  clock_month = 3;
  clock_year = 1999;
  total_hits = 7;
  ASSERT_EQ(mkdir("usage_0399.html", 0755), 0);  // a directory stands in the way
  testing::internal::CaptureStderr();
  EXPECT_EQ(write_page(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Unable to write file usage_0399.html: Is a directory\n");
  EXPECT_TRUE(std::filesystem::is_directory("usage_0399.html"));
  // Index 2 is the slot of March; it stays 0 although the month has hits.
  EXPECT_EQ(history_month[2], 0);  // the driver stores the month, not the page
  EXPECT_TRUE(exists("daily_usage_0399.gif"));
  EXPECT_TRUE(exists("hourly_usage_0399.gif"));
  EXPECT_EQ(report_file, nullptr);

  // Verbosity governs the message only. The directory is still in the way, so the second call
  // fails too, and the caller has to rely on the returned 1.
  verbosity = 0;  // silent, still the same result
  testing::internal::CaptureStderr();
  EXPECT_EQ(write_page(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// HTMLExtension changes the name of the page but not that of the chart, which stays a gif. Both
// names carry the month and the last two digits of the year, 11 and 10.
TEST_F(MonthPage, ExtensionAndProgressMessage) {
  clock_month = 11;
  clock_year = 2010;
  HTMLExtension = "htm";
  // The progress line is expected at this level; standard output is captured to compare it in
  // full, with the month spelled out and the year in four digits.
  verbosity = 2;
  testing::internal::CaptureStdout();
  EXPECT_EQ(write_page(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Generating report for November 2010\n");
  EXPECT_TRUE(exists("usage_1110.htm"));
  EXPECT_TRUE(exists("daily_usage_1110.gif"));
}

}  // namespace
}  // namespace report_test
