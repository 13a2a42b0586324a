// Visits through the record step: the timeout edge, midnight, the month's end, who is
// a visitor, entry pages, robots and records left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/nlist.h"
#include "base/settings.h"
#include "intake/parser.h"
#include "intake/record.h"
#include "stats/model.h"
#include "stats/tables.h"
#include "stats/visits.h"

namespace {

struct month_visits {
  int month;
  uint64_t visitors, visits, pages;
  std::vector<std::string> entries;  // "name count", in table order
};

std::vector<month_visits> reported;

std::vector<std::string> entry_pages() {
  std::vector<std::string> out;
  for (const unode* head : entry_table.bucket)
    for (const unode* n = head; n != nullptr; n = n->next)
      out.push_back(std::string(n->name) + " " + std::to_string(n->count));
  return out;
}

void report_hook() {
  reported.push_back({clock_month, total_visitors, total_visits, total_pages, entry_pages()});
}

struct Hit {
  std::string time;  // "DD/Mon/YYYY:HH:MM:SS"
  std::string url = "/a.html";
  std::string host = "h.example";
  std::string agent = "Mozilla/5.0 (X11; Linux x86_64) Firefox/128.0";
  int status = 200;
};

class VisitsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    settings_reset_defaults();
    ignore_site_list = nullptr;
    reset_month_model();
    month_report = nullptr;
  }
  void reset() {
    settings_reset_defaults();
    Visits = 1;
    reset_month_model();
    month_report = report_hook;
    reported.clear();
  }
  record_outcome feed(const Hit& h) {
    const std::string text = h.host + " - - [" + h.time + " +0000] \"GET " + h.url +
                             " HTTP/1.1\" " + std::to_string(h.status) + " 100 \"-\" \"" +
                             h.agent + "\"\n";
    std::snprintf(line_buffer, sizeof line_buffer, "%s", text.c_str());
    std::snprintf(line_copy, sizeof line_copy, "%s", text.c_str());
    EXPECT_EQ(parse_line(), 1) << text;
    return record_step();
  }
  void feed_all(const std::vector<Hit>& hits) {
    for (const Hit& h : hits) EXPECT_EQ(feed(h), record_counted) << h.time << " " << h.url;
  }
};

// "No gap over VisitTimeout minutes": a gap of exactly the timeout continues the visit.
TEST_F(VisitsTest, TimeoutEdge) {
  const struct {
    const char* second;
    int timeout;
    uint64_t visits;
  } cases[] = {
      {"10/Mar/2024:10:29:59", 30, 1}, {"10/Mar/2024:10:30:00", 30, 1},
      {"10/Mar/2024:10:30:01", 30, 2}, {"10/Mar/2024:10:01:00", 1, 1},
      {"10/Mar/2024:10:01:01", 1, 2},  {"10/Mar/2024:10:00:00", 1, 1},
      {"10/Mar/2024:10:01:00", 0, 1},  // below 1 is taken as 1 minute
      {"10/Mar/2024:10:01:01", -5, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.second) + " timeout " + std::to_string(c.timeout));
    reset();
    VisitTimeout = c.timeout;
    feed_all({{"10/Mar/2024:10:00:00", "/a.html"}, {c.second, "/b.html"}});
    EXPECT_EQ(total_visitors, 1u);
    EXPECT_EQ(total_visits, c.visits);
    EXPECT_EQ(day_visits[9], c.visits);
    EXPECT_EQ(total_pages, 2u);
    if (c.visits == 1)
      EXPECT_EQ(entry_pages(), std::vector<std::string>{"/a.html 1"});
    else
      EXPECT_EQ(entry_pages().size(), 2u);
  }
}

// The gap is measured from the visitor's newest request, so a visit of requests every
// 20 minutes goes on for hours; a request older than that one (a log not in order)
// continues the visit.
TEST_F(VisitsTest, GapFromTheNewestRequest) {
  feed_all({{"10/Mar/2024:10:00:00"},
            {"10/Mar/2024:10:20:00"},
            {"10/Mar/2024:10:40:00"},
            {"10/Mar/2024:10:30:00"},
            {"10/Mar/2024:11:10:00"},
            {"10/Mar/2024:11:40:01"}});
  EXPECT_EQ(total_visits, 2u);
  EXPECT_EQ(total_pages, 6u);
}

// A visit over midnight is one visit, begun on its first day; the visitor is a
// distinct visitor of each day it is seen on, once.
TEST_F(VisitsTest, Midnight) {
  feed_all({{"10/Mar/2024:23:50:00"},
            {"10/Mar/2024:23:59:59"},
            {"11/Mar/2024:00:10:00"},
            {"11/Mar/2024:00:15:00"},
            {"11/Mar/2024:09:00:00"}});
  EXPECT_EQ(total_visitors, 1u);
  EXPECT_EQ(total_visits, 2u);
  EXPECT_EQ(day_visitors[9], 1u);
  EXPECT_EQ(day_visitors[10], 1u);
  EXPECT_EQ(day_visits[9], 1u);
  EXPECT_EQ(day_visits[10], 1u);  // the one at 09:00
  EXPECT_EQ(day_pages[9], 2u);
  EXPECT_EQ(day_pages[10], 3u);
}

// Each month counts what it sees: a visit going on over the month's end is a visit of
// both months, in the new one from its first request there, whose first page there is
// that month's entry page.
TEST_F(VisitsTest, MonthEnd) {
  feed_all({{"31/Mar/2024:23:50:00", "/a.html"},
            {"01/Apr/2024:00:05:00", "/logo.gif"},
            {"01/Apr/2024:00:10:00", "/b.html"},
            {"01/Apr/2024:00:20:00", "/c.html"}});
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].month, 3);
  EXPECT_EQ(reported[0].visitors, 1u);
  EXPECT_EQ(reported[0].visits, 1u);
  EXPECT_EQ(reported[0].pages, 1u);
  EXPECT_EQ(reported[0].entries, std::vector<std::string>{"/a.html 1"});
  EXPECT_EQ(clock_month, 4);
  EXPECT_EQ(total_visitors, 1u);
  EXPECT_EQ(total_visits, 1u);
  EXPECT_EQ(day_visits[0], 1u);
  EXPECT_EQ(total_pages, 2u);
  EXPECT_EQ(entry_pages(), std::vector<std::string>{"/b.html 1"});
  EXPECT_EQ(visitor_slots.used, 1u);  // the table holds the new month's visitors only
}

// A visitor is the site (as counted, in small letters) with the whole agent as logged:
// agents that MangleAgents shortens to one entry are still two visitors.
TEST_F(VisitsTest, WhoIsAVisitor) {
  MangleAgents = 1;
  Hit a{"10/Mar/2024:10:00:00"};
  Hit b = a;
  b.host = "H.EXAMPLE";
  Hit c = a;
  c.agent = "Mozilla/5.0 (X11; Linux x86_64) Firefox/129.0";
  Hit d = a;
  d.host = "other.example";
  feed_all({a, b, c, d});
  EXPECT_EQ(total_visitors, 3u);
  EXPECT_EQ(total_visits, 3u);
  EXPECT_EQ(day_visitors[9], 3u);
}

// The entry page is the visit's first page: requests before it that are not pages
// (an image, a page answering 404) start the visit but are no entry.
TEST_F(VisitsTest, EntryPages) {
  Hit missing{"10/Mar/2024:10:00:00", "/gone.html"};
  missing.status = 404;
  feed_all({{"10/Mar/2024:09:59:00", "/logo.gif"},
            missing,
            {"10/Mar/2024:10:01:00", "/docs/"},
            {"10/Mar/2024:10:02:00", "/a.html"},
            {"10/Mar/2024:12:00:00", "/docs/"},
            {"10/Mar/2024:12:00:00", "/docs/", "other.example"}});
  EXPECT_EQ(total_visits, 3u);
  EXPECT_EQ(total_pages, 4u);
  EXPECT_EQ(entry_pages(), std::vector<std::string>{"/docs/ 3"});
  EXPECT_EQ(total_entry_pages, 1u);
}

// Records the rules leave out are no visits (robots counted apart neither:
// tests/e2e/driver_agents_test.cpp); without Visits nothing is kept.
TEST_F(VisitsTest, RecordsLeftOut) {
  nlist ignored{};
  std::snprintf(ignored.name, sizeof ignored.name, "%s", "h.example");
  ignore_site_list = &ignored;
  EXPECT_EQ(feed({"10/Mar/2024:10:01:00"}), record_ignored);
  EXPECT_EQ(total_visitors, 0u);
  ignore_site_list = nullptr;
  Visits = 0;
  EXPECT_EQ(feed({"10/Mar/2024:10:02:00"}), record_counted);
  EXPECT_EQ(total_visitors, 0u);
  EXPECT_EQ(visitor_slots.used, 0u);
  EXPECT_EQ(total_hits, 1u);
}

// The table grows past its first size and keeps every visitor.
TEST_F(VisitsTest, ManyVisitors) {
  for (int i = 0; i < 20000; ++i) {
    Hit h{"10/Mar/2024:10:00:00"};
    h.host = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
    ASSERT_EQ(feed(h), record_counted);
  }
  Hit again{"10/Mar/2024:10:05:00"};
  again.host = "10.0.0.7";
  feed_all({again});
  EXPECT_EQ(total_visitors, 20000u);
  EXPECT_EQ(total_visits, 20000u);
  EXPECT_EQ(visitor_slots.used, 20000u);
  EXPECT_LE(visitor_slots.used * 4, visitor_slots.capacity * 3);  // at most three quarters full
}

}  // namespace
