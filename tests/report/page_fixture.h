// Shared set-up of the report page tests (both editions): a fresh temporary output
// directory per test, the statistics store emptied and the report settings at their
// defaults, and helpers that fill the store, read pages back and mask the time texts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "base/settings.h"
#include "base/temp_dir.h"
#include "base/test_files.h"
#include "lang/catalogue.h"
#include "lang/codes.h"
#include "stats/tallies.h"
#include "report/frame.h"
#include "report/index_page.h"
#include "report/month_page.h"
#include "summary/month_summary.h"
#include "stats/model.h"
#include "base/nlist.h"
#include "stats/tables.h"

namespace report_test {

// Golden pages live in tests/data beside this directory.
inline std::string data_path(const char* name) {
  std::filesystem::path here(__FILE__);
  return (here.parent_path().parent_path() / "data" / name).string();
}

using test_support::read_file;

// Both time texts of a page head ("22-Dec-2025 03:34 GMT") become "TIME".
inline std::string mask_times(const std::string& page) {
  static const std::regex time_text("[0-3][0-9]-[A-Z][a-z][a-z]-[0-9]{4} [0-2][0-9]:[0-5][0-9] GMT");
  return std::regex_replace(page, time_text, "TIME");
}

// The part of text from the first occurrence of begin up to and including the first
// occurrence of end after it; "" when either is missing.
inline std::string slice(const std::string& text, const std::string& begin, const std::string& end) {
  const size_t from = text.find(begin);
  if (from == std::string::npos) return "";
  const size_t to = text.find(end, from + begin.size());
  if (to == std::string::npos) return "";
  return text.substr(from, to + end.size() - from);
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

constexpr int top_capacity = country_count;  // every Top setting a test uses stays below

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::make_temp_dir("tallyvane_report_");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_dir_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);

    saved_title_ = msg_title;
    verbosity = 1;
    use_local_time = 0;
    HostName = "localhost";
    HTMLExtension = "html";
    HourlyGraph = HourlyStats = GroupShading = GroupHighlight = 1;
    UseHTTPS = 0;
    TopSites = 30;
    TopURLs = 30;
    TopReferrers = 30;
    TopAgents = 15;
    TopCountries = 50;
    html_pre_list = html_head_list = html_body_list = nullptr;
    html_post_list = html_tail_list = html_end_list = nullptr;

    top_countries = new country_entry*[top_capacity]();

    clear_month_data();
    clear_history();
    clock_year = 2005;
    clock_month = 1;
    clock_day = 1;
    first_day = last_day = 1;
  }

  void TearDown() override {
    TopSites = TopURLs = TopReferrers = TopAgents = TopCountries = top_capacity;
    clear_month_data();
    delete[] top_countries;
    top_countries = nullptr;
    TopSites = 30;
    TopURLs = 30;
    TopReferrers = 30;
    TopAgents = 15;
    TopCountries = 50;
    html_pre_list = html_head_list = html_body_list = nullptr;
    html_post_list = html_tail_list = html_end_list = nullptr;
    msg_title = saved_title_;
    verbosity = 2;
    use_local_time = 1;
    if (!old_dir_.empty()) {
      EXPECT_EQ(chdir(old_dir_.c_str()), 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Table entries; totals are the test's own business.
  static void site(const char* name, uint64_t count, uint64_t files, double bytes, int flag = flag_plain) {
    ASSERT_EQ(hnode_add(name, flag, count, files, bytes, flag == flag_group ? discard_count : total_sites,
                        site_table),
              0);
  }
  static void url(const char* name, uint64_t count, double bytes, int flag = flag_plain) {
    ASSERT_EQ(unode_add(name, flag, count, bytes, flag == flag_group ? discard_count : total_urls, url_table), 0);
  }
  static void ref(const char* name, uint64_t count, int flag = flag_plain) {
    char buffer[rnode_name_limit + 1];
    std::snprintf(buffer, sizeof buffer, "%s", name);
    ASSERT_EQ(rnode_add(buffer, flag, count, flag == flag_group ? discard_count : total_refs, ref_table), 0);
  }
  static void agent(const char* name, uint64_t count, int flag = flag_plain) {
    ASSERT_EQ(anode_add(name, flag, count, flag == flag_group ? discard_count : total_agents, agent_table), 0);
  }

  // The month of the whole-page goldens: January 2005, data on the 3rd and 5th, the
  // clock from the 2nd to the 5th, with hidden and group entries in every table and
  // names from the log that carry markup.
  static void fill_sample_month() {
    clock_year = 2005;
    clock_month = 1;
    first_day = 2;
    last_day = 5;

    site("www.example.de", 4, 3, 4096);
    site("host.Example.DE", 3, 1, 3072);
    site("10.1.2.3", 2, 1, 2048);
    site("a&b<c>.com", 1, 1, 1024);
    site("hidden.example.org", 1, 0, 1024, flag_hidden);
    site("*.example.de", 4, 3, 4096, flag_group);

    url("/index.html", 5, 5120);
    url("/a&b.html?x=<1>", 2, 2048);
    url("http://other.example.com/proxy", 1, 1024);
    url("/docs/*", 2, 2048, flag_group);

    ref("-", 6);
    ref("http://search.example.com/?q=a&b", 3);
    ref("*search*", 3, flag_group);

    agent("Mozilla/4.0 (compatible; <script>)", 7);
    agent("Lynx/2.8", 4);
    agent("Mozilla*", 7, flag_group);

    total_hits = 11;
    total_files = 6;
    total_bytes = 11264;
    max_hour_hits = 5;
    day_hits[2] = 6, day_files[2] = 4, day_sites[2] = 3, day_bytes[2] = 6144;
    day_hits[4] = 5, day_files[4] = 2, day_sites[4] = 3, day_bytes[4] = 5120;
    hour_hits[9] = 7, hour_files[9] = 4, hour_bytes[9] = 7168;
    hour_hits[14] = 4, hour_files[14] = 2, hour_bytes[14] = 4096;
    response_table[response_index(200)].count = 6;
    response_table[response_index(404)].count = 3;
    response_table[0].count = 2;
  }

  // The history of the index goldens: January to June 1999 and July to December 1998;
  // month m has 100m+7 hits, 50m+3 files, 10m sites and 1000.25m kilobytes over the
  // days 1 to 10+m, except March, which runs from the 10th to the 19th.
  static void fill_sample_history() {
    for (int m = 1; m <= 12; ++m) {
      const int i = m - 1;
      history_month[i] = m;
      history_year[i] = m <= 6 ? 1999 : 1998;
      history_hits[i] = 100 * m + 7;
      history_files[i] = 50 * m + 3;
      history_sites[i] = 10 * m;
      history_kbytes[i] = 1000.25 * m;
      history_first_day[i] = m == 3 ? 10 : 1;
      history_last_day[i] = m == 3 ? 19 : 10 + m;
    }
  }

  static bool exists(const char* name) { return std::filesystem::exists(name); }

  // A view of the month in the store: writes the summary built from it.
  template <typename View>
  static auto of_summary(View view) {
    return [view] { view(build_month_summary()); };
  }
  // The monthly page and the index of what the store holds.
  static int write_page() { return write_month_page(build_month_summary()); }
  static int write_index() { return write_index_page(build_year_summary()); }

  // Runs a frame or table writer into a scratch stream and returns what it wrote.
  template <typename Writer>
  static std::string capture(Writer writer) {
    FILE* stream = std::tmpfile();
    if (!stream) return "<no tmpfile>";
    FILE* saved = report_file;
    report_file = stream;
    writer();
    report_file = saved;
    std::fflush(stream);
    std::string text;
    std::rewind(stream);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
    std::fclose(stream);
    return text;
  }

  std::string dir_;
  std::string old_dir_;
  const char* saved_title_ = nullptr;
};

// A configuration list built from fixed texts, for the HTML list settings.
struct test_list {
  nlist items[4] = {};
  nlist* head = nullptr;
  test_list(std::initializer_list<const char*> lines) {
    int i = 0;
    for (const char* line : lines) {
      std::snprintf(items[i].name, sizeof items[i].name, "%s", line);
      items[i].next = nullptr;
      if (i > 0) items[i - 1].next = &items[i];
      ++i;
    }
    head = i > 0 ? &items[0] : nullptr;
  }
};

}  // namespace report_test
