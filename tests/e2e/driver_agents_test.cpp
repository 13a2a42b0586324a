// Whole runs with Robots apart and Browsers yes on small hand-made lists: the robots
// kept out of every other table and total and listed in their own, /robots.txt counted
// as a robot's, the family tables, incremental slices equal to one run, and the lists
// and states that end a run before anything is written.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/driver_run.h"

namespace {

using driver_e2e::run_dir;
using driver_e2e::run_result;
using driver_e2e::without_page_time;

constexpr char robot_list[] = R"~([
  {"pattern": "Googlebot\\/", "tags": ["search-engine"]},
  {"pattern": "GPTBot", "tags": ["ai-crawler"]}
])~";

constexpr char browser_list[] = R"(user_agent_parsers:
  - regex: '(Firefox)/(\d+)'
  - regex: '(Chrome)/(\d+)'
os_parsers:
  - regex: '(Windows) NT'
  - regex: '(Linux)'
)";

const char firefox[] = "Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0";
const char chrome[] = "Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 Chrome/120.0 Safari/537.36";
const char google[] = "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)";
const char gpt[] = "Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; GPTBot/1.2; +https://openai.com/gptbot)";
const char unknown[] = "Fetcher/0.1";

std::string line(const char* host, int day, int hour, const char* url, int status, int bytes,
                 const char* agent) {
  char text[600];
  std::snprintf(text, sizeof text,
                "%s - - [%02d/Mar/2024:%02d:10:00 +0000] \"GET %s HTTP/1.1\" %d %d \"-\" \"%s\"\n", host,
                day, hour, url, status, bytes, agent);
  return text;
}

// Six people's requests (three of them pages), three of Googlebot (two pages), one of
// GPTBot and a request for /robots.txt from an agent no list knows.
std::string sample_log() {
  return line("10.0.0.1", 1, 9, "/", 200, 1000, firefox) +
         line("10.0.0.1", 1, 9, "/style.css", 200, 2048, firefox) +
         line("10.0.0.2", 1, 10, "/about.html", 200, 1000, chrome) +
         line("66.249.0.1", 1, 11, "/", 200, 4096, google) +
         line("66.249.0.1", 2, 11, "/robots.txt", 200, 100, google) +
         line("66.249.0.1", 2, 12, "/news/", 304, 0, google) +
         line("20.0.0.9", 2, 13, "/blog/post", 200, 5120, gpt) +
         line("30.0.0.3", 2, 14, "/robots.txt", 200, 100, unknown) +
         line("10.0.0.2", 3, 8, "/blog/post", 200, 1000, chrome) +
         line("10.0.0.3", 3, 9, "/logo.png", 200, 3000, chrome) +
         line("10.0.0.3", 3, 9, "/missing.html", 404, 0, chrome);
}

std::string conf(const std::string& extra) {
  return "RobotList robots.json\nBrowserList regexes.yaml\n" + extra;
}

void put_lists(const run_dir& dir) {
  dir.put("robots.json", robot_list);
  dir.put("regexes.yaml", browser_list);
}

std::string text_of(const std::string& page) {
  static const std::regex tag("<[^>]*>");
  return std::regex_replace(page, tag, "");
}

TEST(DriverAgents, RobotsApartLeaveEveryOtherTableAndListTheirOwn) {
  for (const char* program : {TALLYVANE_EN, TALLYVANE_DE}) {
    SCOPED_TRACE(program);
    run_dir dir;
    put_lists(dir);
    dir.put("access.log", sample_log());
    dir.put("t.conf", conf("Robots apart\nBrowsers yes\n"));
    const run_result r = dir.run(program, {"-q", "-c", "t.conf", "access.log"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string page = dir.get("usage_0324.html");
    const std::string text = text_of(page);
    // The people's six hits and their three sites only.
    EXPECT_NE(page.find("<B>6</B>"), std::string::npos);
    EXPECT_EQ(dir.get("tallyvane.hist").rfind("3 2024 6 5 3 ", 0), 0u) << dir.get("tallyvane.hist");
    EXPECT_EQ(page.find("66.249.0.1"), std::string::npos);
    EXPECT_EQ(page.find("Googlebot/2.1"), std::string::npos);  // not in the agent table
    // Robots: Googlebot 3 hits, 2 pages (the 304 included), 4 kB; GPTBot named as an AI
    // crawler; the unknown agent's robots.txt under its own name.
    EXPECT_NE(page.find("NAME=\"ROBOTS\""), std::string::npos);
    const std::string ai = std::string(program) == TALLYVANE_EN ? "AI crawler" : "KI-Crawler";
    EXPECT_NE(text.find("\n3\n60.00%\n2\n4\n02/03/2024 12:10\nsearch-engine\nGooglebot\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n1\n20.00%\n1\n5\n02/03/2024 13:10\n" + ai + "\nGPTBot\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n1\n20.00%\n0\n0\n02/03/2024 14:10\nrobots.txt\nFetcher/0.1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n5 ("), std::string::npos) << text;  // the summary line
    // Families of the people: Chrome 4 hits, 2 pages; Firefox 2 hits, 1 page.
    EXPECT_NE(text.find("\n1\n4\n66.67%\n2\nChrome\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n2\n2\n33.33%\n1\nFirefox\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n1\n4\n66.67%\n2\nWindows\n"), std::string::npos) << text;
  }
}

// With robots apart the visits are the people's: three visitors (a site with its
// agent), four visits (10.0.0.2 comes back two days later), three pages; counted with
// the people, the robots add three visitors, five visits (Googlebot's three an hour or
// more apart) and three pages.
TEST(DriverAgents, RobotsApartAreNoVisitors) {
  const struct {
    const char* robots;
    int visitors, visits, pages;
  } cases[] = {{"apart", 3, 4, 3}, {"count", 6, 9, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.robots);
    run_dir dir;
    put_lists(dir);
    dir.put("access.log", sample_log());
    dir.put("t.conf", conf(std::string("Robots ") + c.robots + "\nVisits yes\n"));
    const run_result r = dir.run(TALLYVANE_EN, {"-q", "-c", "t.conf", "access.log"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = dir.get("usage_0324.html");
    const auto row = [](const char* label, int value) {
      return std::string("<TD><FONT SIZE=\"-1\">") + label +
             "</FONT></TD>\n<TD ALIGN=right><FONT SIZE=\"-1\"><B>" + std::to_string(value) + "</B>";
    };
    EXPECT_NE(page.find(row("Total Unique Visitors", c.visitors)), std::string::npos);
    EXPECT_NE(page.find(row("Total Visits", c.visits)), std::string::npos);
    EXPECT_NE(page.find(row("Total Pages", c.pages)), std::string::npos);
  }
}

TEST(DriverAgents, RobotsCountedAsTodayWithoutTheKeyword) {
  run_dir plain, counted;
  for (const run_dir* d : {&plain, &counted}) {
    put_lists(*d);
    d->put("access.log", sample_log());
  }
  counted.put("t.conf", conf("Robots count\nBrowsers no\n"));
  const run_result a = plain.run(TALLYVANE_EN, {"-q", "access.log"});
  const run_result b = counted.run(TALLYVANE_EN, {"-q", "-c", "t.conf", "access.log"});
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  EXPECT_EQ(without_page_time(a.out), without_page_time(b.out));
  EXPECT_EQ(without_page_time(plain.get("usage_0324.html")),
            without_page_time(counted.get("usage_0324.html")));
  EXPECT_EQ(plain.get("tallyvane.hist").rfind("3 2024 11 ", 0), 0u);
}

TEST(DriverAgents, IncrementalSlicesEqualOneRun) {
  const std::string log = sample_log();
  std::vector<std::string> lines;
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find('\n', at) + 1;
    lines.push_back(log.substr(at, end - at));
    at = end;
  }
  run_dir one, sliced;
  for (const run_dir* d : {&one, &sliced}) {
    put_lists(*d);
    d->put("t.conf", conf("Robots apart\nBrowsers yes\nVisits yes\n"));
  }
  one.put("all.log", log);
  ASSERT_EQ(one.run(TALLYVANE_EN, {"-q", "-p", "-c", "t.conf", "all.log"}).status, 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string name = "part" + std::to_string(i) + ".log";
    sliced.put(name, lines[i]);
    const run_result r = sliced.run(TALLYVANE_EN, {"-q", "-p", "-c", "t.conf", name});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(without_page_time(sliced.get("usage_0324.html")), without_page_time(one.get("usage_0324.html")));
  // The visits each family began: Chrome three (10.0.0.2 on days 1 and 3, 10.0.0.3),
  // Firefox one.
  const std::string families = text_of(one.get("usage_0324.html"));
  EXPECT_NE(families.find("\n1\n4\n66.67%\n2\n3\nChrome\n"), std::string::npos) << families;
  EXPECT_NE(families.find("\n2\n2\n33.33%\n1\n1\nFirefox\n"), std::string::npos) << families;
  EXPECT_EQ(sliced.get("tallyvane.hist"), one.get("tallyvane.hist"));

  // A state written with the parts off restores with them on.
  run_dir later;
  put_lists(later);
  later.put("t.conf", conf("Robots apart\nBrowsers yes\n"));
  later.put("a.log", lines[0]);
  later.put("b.log", lines[1]);
  ASSERT_EQ(later.run(TALLYVANE_EN, {"-q", "-p", "a.log"}).status, 0);
  const run_result on = later.run(TALLYVANE_EN, {"-q", "-p", "-c", "t.conf", "b.log"});
  EXPECT_EQ(on.status, 0) << on.err;
  EXPECT_EQ(on.err, "");
}

TEST(DriverAgents, AStateWithRobotsApartIsRefusedByARunThatCountsThem) {
  run_dir dir;
  put_lists(dir);
  dir.put("t.conf", conf("Robots apart\n"));
  dir.put("a.log", line("66.249.0.1", 1, 11, "/", 200, 4096, google));
  dir.put("b.log", line("10.0.0.1", 1, 12, "/", 200, 1000, firefox));
  ASSERT_EQ(dir.run(TALLYVANE_EN, {"-q", "-p", "-c", "t.conf", "a.log"}).status, 0);
  const std::string state = dir.get("tallyvane.current");
  const std::string page = dir.get("usage_0324.html");
  const run_result r = dir.run(TALLYVANE_EN, {"-q", "-p", "b.log"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Robots"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tallyvane.current"), std::string::npos) << r.err;
  EXPECT_EQ(dir.get("tallyvane.current"), state);
  EXPECT_EQ(dir.get("usage_0324.html"), page);
}

TEST(DriverAgents, AListThatCannotBeUsedEndsTheRunBeforeAnythingIsWritten) {
  struct {
    const char* conf;
    const char* file;  // written as the list, or nullptr
    const char* text;
    const char* named;
  } const cases[] = {
      {"Robots apart\nRobotList none.json\n", nullptr, nullptr, "none.json"},
      {"Robots apart\nRobotList bad.json\n", "bad.json", "[{\"pattern\": ", "bad.json"},
      {"Robots apart\nRobotList bad.json\n", "bad.json", "[]", "bad.json"},
      {"Browsers yes\nBrowserList bad.yaml\n", "bad.yaml", "user_agent_parsers: [\n", "bad.yaml"},
      {"Browsers yes\nBrowserList none.yaml\n", nullptr, nullptr, "none.yaml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conf);
    run_dir dir;
    dir.put("access.log", sample_log());
    dir.put("t.conf", c.conf);
    if (c.file != nullptr) dir.put(c.file, c.text);
    const run_result r = dir.run(TALLYVANE_EN, {"-q", "-p", "-c", "t.conf", "access.log"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(dir.files().size(), c.file != nullptr ? 3u : 2u);
  }
}

}  // namespace
