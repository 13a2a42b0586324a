// Missing and failing pages through the record step: which statuses count where, the
// referrers of a 404, and nothing without MissingPages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/settings.h"
#include "intake/parser.h"
#include "intake/record.h"
#include "stats/missing.h"
#include "stats/model.h"

namespace {

// Feeds made-up log lines through the parser and the record step, then checks which URLs and
// referrers the missing and failing tables hold. The tables, their totals and the line buffers are
// process-wide, so the fixture resets the settings and the month's model before and after each
// test. The tables are compared as sorted "name count" strings, since the order of nodes in a hash
// table's buckets says nothing about the counts.
template <typename Node>
std::vector<std::string> entries(const node_table<Node>& table) {
  std::vector<std::string> out;
  for (const Node* head : table.bucket)
    for (const Node* n = head; n != nullptr; n = n->next)
      out.push_back(std::string(n->name) + " " + std::to_string(n->count));
  std::sort(out.begin(), out.end());
  return out;
}

class MissingPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_reset_defaults();
    // Set after the defaults are restored, so that the restore cannot undo it.
    MissingPages = 1;
    reset_month_model();
  }
  void TearDown() override {
    settings_reset_defaults();
    reset_month_model();
  }
  void feed(const char* url, int status, const char* referrer) {
    // A longer line would be cut and lose its end, so URLs and referrers given here have to stay
    // short.
    char text[512];
    std::snprintf(text, sizeof text,
                  "h.example - - [10/Mar/2024:10:00:00 +0000] \"GET %s HTTP/1.1\" %d 100 \"%s\" "
                  "\"UA\"\n",
                  url, status, referrer);
    std::snprintf(line_buffer, sizeof line_buffer, "%s", text);
    std::snprintf(line_copy, sizeof line_copy, "%s", text);
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_EQ(parse_line(), 1) << text;
    EXPECT_EQ(record_step(), record_counted) << text;
  }
};

TEST_F(MissingPagesTest, StatusesAndReferrers) {
  feed("/gone.html", 404, "http://other.example/links.html");
  feed("/gone.html", 404, "http://other.example/links.html");
  feed("/gone.html?x=1", 404, "-");  // a direct request: no referrer
  feed("/old/", 404, "http://WWW.Other.example/a");
  feed("/app.php", 500, "http://other.example/links.html");
  feed("/app.php", 503, "-");
  feed("/edge", 599, "-");
  // These share the referrer of the 404s above, so one wrongly taken as missing would also raise
  // that referrer's count beyond 2. 499 and 600 lie just outside the failing range, 599 just
  // inside it.
  for (int status : {200, 304, 400, 403, 410, 499, 600, 301})
    feed("/fine.html", status, "http://other.example/links.html");
  // The query is dropped before counting: two plain requests and the one with ?x=1 make 3.
  EXPECT_EQ(entries(missing_table), (std::vector<std::string>{"/gone.html 3", "/old/ 1"}));
  // The 500 from links.html adds nothing here, and the host of a referrer is put in lower case.
  EXPECT_EQ(entries(missing_ref_table),
            (std::vector<std::string>{"http://other.example/links.html 2", "http://www.other.example/a 1"}));
  EXPECT_EQ(entries(failing_table), (std::vector<std::string>{"/app.php 2", "/edge 1"}));
  // Totals count distinct entries, not hits: four 404 lines give 2.
  EXPECT_EQ(total_missing, 2u);
  EXPECT_EQ(total_missing_refs, 2u);
  EXPECT_EQ(total_failing, 2u);
}

TEST_F(MissingPagesTest, OffCountsNothingAndAMonthsEndEmptiesThem) {
  feed("/gone.html", 404, "http://other.example/");
  EXPECT_EQ(total_missing, 1u);
  clear_month_data();
  EXPECT_EQ(total_missing, 0u);
  EXPECT_TRUE(entries(missing_table).empty());
  EXPECT_TRUE(entries(missing_ref_table).empty());
  MissingPages = 0;
  // The tables are empty at this point, so whatever turned up in them would come from these two
  // lines. feed still expects both to be counted as records.
  feed("/gone.html", 404, "http://other.example/");
  feed("/app.php", 500, "-");
  EXPECT_TRUE(entries(missing_table).empty());
  EXPECT_TRUE(entries(failing_table).empty());
}

}  // namespace
