// The page rule: extensions, the URL's last part, the status, and PageType lists.
#include "intake/page_rule.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "base/nlist.h"
#include "base/settings.h"

namespace {

// Checks which URL and status pairs count as pages, with the default extensions and with PageType
// lists. A test hands its values to page_types, which links them into the global list and has
// page_rule_setup take them up; is_page then answers by the rule in force. The list's nodes belong
// to the fixture, so TearDown detaches them and runs the setup again before they are destroyed,
// which also brings the defaults back for the next test.
class PageRuleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    page_type_list = nullptr;
    page_rule_setup();
  }
  // Replaces PageType with the given values, each one configuration line.
  void page_types(const std::vector<std::string>& values) {
    // Detached before the nodes are cleared, so the global list never points at destroyed ones.
    page_type_list = nullptr;
    lines.clear();
    // Points at the pointer to fill next: first the list's head, then the last node's next. The
    // values thus keep their order and the first needs no special case.
    nlist** tail = &page_type_list;
    for (const std::string& v : values) {
      lines.push_back(nlist{});
      std::snprintf(lines.back().name, sizeof lines.back().name, "%s", v.c_str());
      *tail = &lines.back();
      tail = &lines.back().next;
    }
    page_rule_setup();
  }
  // A deque, because push_back leaves its elements where they are; a vector could move them and
  // break the links between nodes.
  std::deque<nlist> lines;
};

// Statuses 200 to 299 and 304 can be pages; 199, 300 and 301 check the edges. Only the last
// extension counts, so /a.html.gz is a gz file.
TEST_F(PageRuleTest, DefaultTypesAndStatuses) {
  const struct {
    const char* url;
    int status;
    bool page;
  } cases[] = {
      {"/", 200, true},
      {"/docs/", 200, true},
      {"/v1.2/", 200, true},          // a dot in a folder is no extension
      {"/about", 200, true},          // no extension
      {"/file.", 200, true},          // an empty extension is none
      {"/index.html", 200, true},
      {"/a.HTM", 200, true},          // any case
      {"/x.php", 304, true},
      {"/x.aspx", 204, true},
      {"/cgi-bin/run.pl", 206, true},
      {"/x.shtml", 299, true},
      {"/logo.gif", 200, false},
      {"/style.css", 200, false},
      {"/a.html.gz", 200, false},
      {"/x.htmlx", 200, false},
      {"/x.verylongextension", 200, false},
      {"/index.html", 404, false},
      {"/index.html", 500, false},
      {"/index.html", 301, false},
      {"/index.html", 199, false},
      {"/index.html", 300, false},
      {"", 200, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_page(c.url, c.status), c.page) << c.url << " " << c.status;
}

TEST_F(PageRuleTest, PageTypeReplacesTheDefaults) {
  // Blanks and commas both separate types, a leading dot and the case are ignored, and the two
  // lines add up to one list.
  page_types({"txt .MD", "xml,json"});
  EXPECT_TRUE(is_page("/a.txt", 200));
  EXPECT_TRUE(is_page("/a.md", 200));
  EXPECT_TRUE(is_page("/a.Json", 200));
  EXPECT_TRUE(is_page("/a.xml", 200));
  // A URL without an extension stays a page whatever the list holds.
  EXPECT_TRUE(is_page("/a", 200));
  EXPECT_FALSE(is_page("/a.html", 200));
}

TEST_F(PageRuleTest, OverlongAndSurplusTypesAreLeftOutWithAWarning) {
  // The overlong type takes no place in the list, and html after it on the same line is still
  // read.
  std::vector<std::string> values = {"abcdefghijklmnop html"};
  // html takes the first of 32 places and e0 to e30 the other 31, which leaves e31 out.
  for (int i = 0; i < page_type_limit; ++i) values.push_back("e" + std::to_string(i));
  ::testing::internal::CaptureStderr();
  // The setup run inside this call writes the warnings, so the capture has to begin before it.
  page_types(values);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("abcdefghijklmnop"), std::string::npos) << errors;
  EXPECT_NE(errors.find("e31"), std::string::npos) << errors;  // the 33rd type kept
  EXPECT_TRUE(is_page("/a.html", 200));
  EXPECT_TRUE(is_page("/a.e30", 200));
  EXPECT_FALSE(is_page("/a.e31", 200));
  EXPECT_FALSE(is_page("/a.abcdefghijklmnop", 200));
}

}  // namespace
