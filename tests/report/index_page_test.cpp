// The index page: rows and links of partial histories, the averages' guard and a page
// that cannot be opened.
#include <sys/stat.h>

#include <climits>

#include "report/index_page.h"
#include "report/page_fixture.h"

namespace report_test {
namespace {

using IndexPage = PageTest;

// Cuts out the month rows, from the first row's link through the start of the totals heading. The
// end mark is part of the result, so expected texts finish with the open "<TR><TH BGCOLOR".
std::string month_rows(const std::string& page) {
  return slice(page, "<TR><TD><A HREF=", "</FONT></TD></TR>\n<TR><TH HEIGHT=4></TH></TR>\n<TR><TH BGCOLOR");
}

// Fills the slot of one calendar month and leaves the other slots alone. The slot depends on the
// month only, so the same month of another year replaces it. The month must be 1 to 12, as it is
// used as an index unchecked.
void put_month(int month, int year, uint64_t hits, uint64_t files, uint64_t sites, double kbytes, int first,
               int last) {
  const int i = month - 1;
  history_month[i] = month;
  history_year[i] = year;
  history_hits[i] = hits;
  history_files[i] = files;
  history_sites[i] = sites;
  history_kbytes[i] = kbytes;
  history_first_day[i] = first;
  history_last_day[i] = last;
}

// The start is the month after the newest one, wrapping from December to January: June 1999 gives
// 7, December 1999 gives 1 and March 1999 gives 4.
TEST_F(IndexPage, ChartBeginsAfterTheNewestMonth) {
  EXPECT_EQ(index_first_month(), 1);  // empty history
  fill_sample_history();              // Jan-Jun 1999 and Jul-Dec 1998
  EXPECT_EQ(index_first_month(), 7);
  // Slot 11 held December 1998 from the sample. Changing its year moves the newest month from June
  // to December 1999.
  history_month[11] = 12;
  history_year[11] = 1999;  // December 1999 is now the newest
  EXPECT_EQ(index_first_month(), 1);
  // Without this, December 1999 would stay the newest month and March would not decide the result.
  clear_history();
  put_month(3, 1999, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(index_first_month(), 4);
}

// Days 10 to 19 are ten days with both ends counted, so 305 hits average 30 and 150 files average
// 15, both rounded down. The kilobytes are rounded to the nearest instead: 4096.6 becomes 4097.
TEST_F(IndexPage, SingleMonthHasOneRowAndMatchingTotals) {
  put_month(3, 1999, 305, 150, 12, 4096.6, 10, 19);
  ASSERT_EQ(write_index(), 0);
  const std::string page = read_file("index.html");
  EXPECT_EQ(month_rows(page), R"(<TR><TD><A HREF="usage_0399.html"><FONT SIZE="-1">Mar 1999</FONT></A></TD>
<TD ALIGN=right><FONT SIZE="-1">30</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1">15</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1">12</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1">4097</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1">150</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1">305</FONT></TD></TR>
<TR><TH HEIGHT=4></TH></TR>
<TR><TH BGCOLOR)");
  // The heading spans the month, both averages and the sites, so the totals start at the kilobytes
  // and no sum of sites is shown.
  EXPECT_TRUE(contains(page, R"(<TR><TH BGCOLOR="#C0C0C0" COLSPAN=4 ALIGN=left><FONT SIZE="-1">Totals</FONT></TH>
<TH BGCOLOR="#C0C0C0" ALIGN=right><FONT SIZE="-1">4097</FONT></TH>
<TH BGCOLOR="#C0C0C0" ALIGN=right><FONT SIZE="-1">150</FONT></TH>
<TH BGCOLOR="#C0C0C0" ALIGN=right><FONT SIZE="-1">305</FONT></TH></TR>
<TR><TH HEIGHT=4></TH></TR>
</TABLE>
</CENTER>
)"));
}

// Counts beyond 32 bits, and their daily averages, are shown whole.
TEST_F(IndexPage, CountsBeyondThirtyTwoBits) {
  // 2^33 hits and 2^32 files over two days average 2^32 and 2^31. Cut to 32 bits, the hits and
  // files would read 0 and the sites would read 1.
  put_month(3, 1999, 8589934592u, 4294967296u, 4294967297u, 1, 1, 2);
  ASSERT_EQ(write_index(), 0);
  EXPECT_EQ(month_rows(read_file("index.html")), R"(<TR><TD><A HREF="usage_0399.html"><FONT SIZE="-1">Mar 1999</FONT></A></TD>
<TD ALIGN=right><FONT SIZE="-1">4294967296</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1">2147483648</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1">4294967297</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1">1</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1">4294967296</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1">8589934592</FONT></TD></TR>
<TR><TH HEIGHT=4></TH></TR>
<TR><TH BGCOLOR)");
}

// January sits in slot 0 and November in slot 10, so the order of the rows has to come from the
// year as well as the month.
TEST_F(IndexPage, NewerYearFirstGapsSkippedAndTwoDigitYears) {
  put_month(11, 2004, 10, 10, 1, 1, 1, 1);
  put_month(1, 2005, 20, 20, 2, 2, 1, 1);
  ASSERT_EQ(write_index(), 0);
  const std::string rows = month_rows(read_file("index.html"));
  const size_t january = rows.find("<A HREF=\"usage_0105.html\"><FONT SIZE=\"-1\">Jan 2005</FONT></A>");
  const size_t november = rows.find("<A HREF=\"usage_1104.html\"><FONT SIZE=\"-1\">Nov 2004</FONT></A>");
  // A missing link yields npos, the largest size_t, and a missing November would then pass the
  // order check below.
  ASSERT_NE(january, std::string::npos);
  ASSERT_NE(november, std::string::npos);
  EXPECT_LT(january, november);
  // Each month row has 7 line ends and the spacer after the rows adds one. A total of 15 therefore
  // shows that the ten empty slots left nothing behind.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2 * 7 + 1);
}

// The day count is last - first + 1, and a result below 1 is taken as one day, so the averages of
// April and May equal their totals.
TEST_F(IndexPage, EmptyDayRangeDividesByOneDay) {
  put_month(4, 1999, 90, 60, 5, 10, 12, 11);  // last day right before the first: 0 days
  put_month(5, 1999, 80, 40, 5, 10, 12, 3);   // further back: a negative count
  // Counted in 32 bits, this range would wrap to 0 days and be treated as one, showing 70 and 30.
  // With the true 2^32 days both averages are 0.
  put_month(6, 1999, 70, 30, 5, 10, INT_MIN, INT_MAX);  // the widest range: 2^32 days
  ASSERT_EQ(write_index(), 0);
  const std::string page = read_file("index.html");
  EXPECT_TRUE(contains(page, R"(<FONT SIZE="-1">Apr 1999</FONT></A></TD>
<TD ALIGN=right><FONT SIZE="-1">90</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1">60</FONT></TD>
)"));
  EXPECT_TRUE(contains(page, R"(<FONT SIZE="-1">May 1999</FONT></A></TD>
<TD ALIGN=right><FONT SIZE="-1">80</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1">40</FONT></TD>
)"));
  EXPECT_TRUE(contains(page, R"(<FONT SIZE="-1">Jun 1999</FONT></A></TD>
<TD ALIGN=right><FONT SIZE="-1">0</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1">0</FONT></TD>
)"));
}

// The chart is written even when no month is stored.
TEST_F(IndexPage, EmptyHistoryHasNoRowsAndZeroTotals) {
  ASSERT_EQ(write_index(), 0);
  const std::string page = read_file("index.html");
  EXPECT_FALSE(contains(page, "<TR><TD><A HREF="));
  EXPECT_TRUE(contains(page, R"(<FONT SIZE="-1">Totals</FONT></TH>
<TH BGCOLOR="#C0C0C0" ALIGN=right><FONT SIZE="-1">0</FONT></TH>
<TH BGCOLOR="#C0C0C0" ALIGN=right><FONT SIZE="-1">0</FONT></TH>
<TH BGCOLOR="#C0C0C0" ALIGN=right><FONT SIZE="-1">0</FONT></TH></TR>
)"));
  EXPECT_TRUE(exists("usage.gif"));
}

// A directory with the page's name makes opening it for writing fail, whatever the user's rights.
// The chart must exist all the same, and report_file must be null again after the failure.
TEST_F(IndexPage, UnwritablePageReportsAndKeepsTheChart) {
  HTMLExtension = "htm";
  ASSERT_EQ(mkdir("index.htm", 0755), 0);
  // At this level the progress line goes to standard output, while the error goes to standard
  // error, so the two are captured apart.
  verbosity = 2;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(write_index(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Unable to write file index.htm: Is a directory\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Generating summary report\n");
  EXPECT_TRUE(exists("usage.gif"));
  EXPECT_EQ(report_file, nullptr);
}

}  // namespace
}  // namespace report_test
