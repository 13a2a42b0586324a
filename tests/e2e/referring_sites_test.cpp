// Whole runs with ReferringSites: the table of both editions (the own hosts left out,
// hostile referrers kept off the page), ten -p slices equal to one run, and states
// written with and without the part restored by runs with and without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "e2e/driver_run.h"
#include "e2e/persist_e2e.h"

namespace {

using driver_e2e::run_dir;

std::string line(const std::string& referrer, int second) {
  char time[8];
  std::snprintf(time, sizeof time, "%02d", second);
  return "192.0.2.1 - - [01/Mar/2024:10:15:" + std::string(time) +
         " +0000] \"GET /index.html HTTP/1.1\" 200 1024 \"" + referrer + "\" \"Mozilla/5.0\"\n";
}

std::string sample_log() {
  const char* const referrers[] = {
      "https://www.Example.org:8080/a", "http://example.org/b", "http://Example.org./c",
      "http://user@news.example.net/x?y", "http://news.example.net/z",
      "http://www.mysite.test/page",     // HostName
      "http://shop.mysite.example/",     // OwnHosts *.mysite.example
      "http://mysite.example:81/",       // OwnHosts
      "-", "about:blank",
      "http://192.0.2.9:8080/",
      "http://x.test/<script>alert(1)</script>",
  };
  std::string log;
  int second = 0;
  for (const char* r : referrers) log += line(r, second++);
  return log;
}

// The rows of the referring-sites table: "hits name", sorted.
std::vector<std::string> refsite_rows(const std::string& page) {
  std::vector<std::string> rows;
  const size_t from = page.find("<A NAME=\"TOPREFSITES\">");
  if (from == std::string::npos) return rows;
  const std::string section = page.substr(from, page.find("</TABLE>", from) - from);
  static const std::regex row(
      "<TD ALIGN=right><FONT SIZE=\"-1\"><B>([0-9]+)</B></FONT></TD>\n"
      "<TD ALIGN=right><FONT SIZE=\"-2\">[0-9.]+%</FONT></TD>\n"
      "<TD ALIGN=left><FONT SIZE=\"-1\">([^<]*)</FONT></TD></TR>");
  for (std::sregex_iterator it(section.begin(), section.end(), row), end; it != end; ++it)
    rows.push_back((*it)[1].str() + " " + (*it)[2].str());
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(ReferringSites, TheTableOfBothEditionsLeavesTheOwnHostsOut) {
  const struct {
    const char* program;
    const char* heading;
  } cases[] = {
      {TALLYVANE_EN, "Top 4 of 4 Total Referring Sites"},
      {TALLYVANE_DE, "Top 4 von 4 Verweisende Websites"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    run_dir dir;
    dir.put("access.log", sample_log());
    dir.put("tallyvane.conf",
            "HostName mysite.test\nOwnHosts *.mysite.example\nReferringSites yes\n");
    const driver_e2e::run_result r = dir.run(c.program, {"-q", "access.log"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string page = dir.get("usage_0324.html");
    EXPECT_NE(page.find(c.heading), std::string::npos);
    EXPECT_NE(page.find("<A HREF=\"#TOPREFSITES\">"), std::string::npos);
    EXPECT_EQ(refsite_rows(page),
              (std::vector<std::string>{"1 192.0.2.9", "1 x.test", "2 news.example.net",
                                        "3 example.org"}));
    EXPECT_EQ(page.find("<script>"), std::string::npos);
  }
}

TEST(ReferringSites, OffGivesNoTableAndNoStateSection) {
  run_dir dir;
  dir.put("access.log", sample_log());
  ASSERT_EQ(dir.run(TALLYVANE_EN, {"-q", "-p", "access.log"}).status, 0);
  EXPECT_EQ(dir.get("usage_0324.html").find("TOPREFSITES"), std::string::npos);
  EXPECT_EQ(dir.get("tallyvane.current").find("referring sites"), std::string::npos);
}

}  // namespace

namespace persist_e2e {
namespace {

TEST(PersistReferringSites, TenSlicesEqualOneRun) {
  const std::vector<std::string> lines = generate_month({4000, 6, 20, 200, 150, 3});
  temp_dir logs, whole, pieces;
  write_file(logs / "tallyvane.conf", "ReferringSites yes\nOwnHosts ref7.example.org\nTopReferrers 500\n");
  write_file(logs / "whole.log", join(lines, 0, lines.size()));
  const std::string conf = logs / "tallyvane.conf";
  run_result one = run_program(whole.path, {"-c", conf, "-p", "-q", logs / "whole.log"});
  ASSERT_EQ(one.status, 0) << one.err;
  size_t begin = 0;
  for (int k = 1; k <= 10; ++k) {
    const size_t end = k == 10 ? lines.size() : next_hour_start(lines, lines.size() * k / 10);
    const std::string name = logs / ("slice" + std::to_string(k) + ".log");
    write_file(name, join(lines, begin, end));
    begin = end;
    run_result r = run_program(pieces.path, {"-c", conf, "-p", "-q", name});
    ASSERT_EQ(r.status, 0) << name << r.err;
    EXPECT_EQ(r.err, "");
  }
  // The page's rows (equal hits may come in another order after a restore).
  // The 150 referrers of the log but the own host ref7.
  const std::vector<std::string> rows = refsite_rows(read_file(whole / "usage_0399.html"));
  EXPECT_EQ(rows.size(), 149u);
  EXPECT_EQ(refsite_rows(read_file(pieces / "usage_0399.html")), rows);
}

// The table is made from the month's referrers: a state written without the part gives,
// with it on, the table of the whole month; the part off again leaves the state as
// without it.
TEST(PersistReferringSites, StatesOfEitherSettingGiveTheWholeMonth) {
  const std::vector<std::string> lines = generate_month({400, 2, 5, 20, 10, 2});
  const size_t half = next_hour_start(lines, lines.size() / 2);
  temp_dir logs, whole, on_late, off_late, never;
  write_file(logs / "a.log", join(lines, 0, half));
  write_file(logs / "b.log", join(lines, half, lines.size()));
  write_file(logs / "all.log", join(lines, 0, lines.size()));
  write_file(logs / "on.conf", "ReferringSites yes\n");
  write_file(logs / "off.conf", "ReferringSites no\n");
  ASSERT_EQ(run_program(whole.path, {"-c", logs / "on.conf", "-p", "-q", logs / "all.log"}).status, 0);
  const std::vector<std::string> rows = refsite_rows(read_file(whole / "usage_0399.html"));
  EXPECT_EQ(rows.size(), 10u);
  const struct {
    const temp_dir& out;
    const char* first;
    const char* second;
  } cases[] = {{on_late, "off.conf", "on.conf"}, {off_late, "on.conf", "off.conf"},
               {never, "off.conf", "off.conf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    ASSERT_EQ(run_program(c.out.path, {"-c", logs / c.first, "-p", "-q", logs / "a.log"}).status, 0);
    const run_result r = run_program(c.out.path, {"-c", logs / c.second, "-p", "-q", logs / "b.log"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const bool on = std::string(c.second) == "on.conf";
    EXPECT_EQ(refsite_rows(read_file(c.out / "usage_0399.html")), on ? rows : std::vector<std::string>{});
  }
  EXPECT_EQ(read_file(off_late / "tallyvane.current"), read_file(never / "tallyvane.current"));
}

}  // namespace
}  // namespace persist_e2e
