// Whole pages of the English edition against their golden files (time texts masked).
#include "report/index_page.h"
#include "report/month_page.h"
#include "report/page_fixture.h"

namespace report_test {
namespace {

using WholePage = PageTest;

TEST_F(WholePage, MonthPageMatchesGoldenAndNamesItsFiles) {
  fill_sample_month();
  ASSERT_EQ(write_page(), 0);

  EXPECT_EQ(mask_times(read_file("usage_0105.html")), read_file(data_path("report_month_en.html")));
  // Charts carry the year without a leading zero, the page always with two digits.
  EXPECT_TRUE(exists("daily_usage_015.gif"));
  EXPECT_TRUE(exists("hourly_usage_015.gif"));
  EXPECT_TRUE(exists("ctry_usage_015.gif"));
}

TEST_F(WholePage, IndexPageListsNewestFirstAcrossTheYearBoundary) {
  fill_sample_history();
  ASSERT_EQ(write_index(), 0);

  EXPECT_EQ(mask_times(read_file("index.html")), read_file(data_path("report_index_en.html")));
  EXPECT_TRUE(exists("usage.gif"));
}

}  // namespace
}  // namespace report_test
