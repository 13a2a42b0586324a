// Whole pages of the German edition against their golden files (time texts masked):
// the same month and history as the English pages, in ISO 8859-1 bytes.
#include <sys/stat.h>

#include "report/index_page.h"
#include "report/month_page.h"
#include "report/page_fixture.h"

namespace report_test {
namespace {

using GermanPage = PageTest;

TEST_F(GermanPage, MonthPageMatchesGolden) {
  fill_sample_month();
  ASSERT_EQ(write_page(), 0);
  EXPECT_EQ(mask_times(read_file("usage_0105.html")), read_file(data_path("report_month_de.html")));
}

TEST_F(GermanPage, IndexPageMatchesGolden) {
  fill_sample_history();
  ASSERT_EQ(write_index(), 0);
  EXPECT_EQ(mask_times(read_file("index.html")), read_file(data_path("report_index_de.html")));
}

TEST_F(GermanPage, MessagesUseTheEditionsWords) {
  clock_month = 3;
  clock_year = 1999;
  verbosity = 2;
  testing::internal::CaptureStdout();
  ASSERT_EQ(write_page(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Erzeuge Bericht f\xfcr Maerz 1999\n");

  ASSERT_EQ(mkdir("index.html", 0755), 0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(write_index(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fehler: Kann Datei nicht schreiben. index.html: Is a directory\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Erzeuge Zusammenfassung\n");
}

}  // namespace
}  // namespace report_test
