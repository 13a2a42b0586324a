// Whole runs with a LogFormat: each preset (and a format string with extra fields)
// gives the pages of the built-in reader on the same records, in both editions; a
// VirtualHost rule gives each host of a shared log its own pages; the site behind a
// proxy comes from X-Forwarded-For; a line that does not match is a bad record; and
// every format that cannot be read stops the run at start-up with status 1 and
// nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/driver_run.h"

namespace {

using driver_e2e::data_file;
using driver_e2e::run_dir;
using driver_e2e::run_result;
using driver_e2e::without_elapsed;
using driver_e2e::without_page_time;


std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each line of a log changed by edit.
template <typename Edit>
std::string each_line(const std::string& log, Edit edit) {
  std::string out;
  for (const std::string& line : lines_of(log)) out += edit(line) + "\n";
  return out;
}

// A combined line without its referrer and agent.
std::string as_common(const std::string& line) {
  const size_t quote = line.find("\" ", line.find("\"") + 1);  // end of the request
  const size_t bytes_end = line.find(' ', line.find(' ', quote + 2) + 1);
  return line.substr(0, bytes_end);
}

struct run_output {
  run_result result;
  std::vector<std::string> files;
  std::vector<std::string> contents;
};

// Runs program on log (with the configuration conf unless it is empty) in a directory
// of its own; the pages and other files without their generation times.
run_output run_on(const char* program, const std::string& log, const std::string& conf,
                  std::vector<std::string> args = {}) {
  run_dir dir;
  dir.put("access.log", log);
  if (!conf.empty()) {
    dir.put("site.conf", conf);
    args.insert(args.begin(), {"-c", "site.conf"});
  }
  args.push_back("access.log");
  run_output out;
  out.result = dir.run(program, args);
  for (const std::string& name : dir.files()) {
    if (name == "site.conf" || name == "access.log") continue;
    out.files.push_back(name);
    out.contents.push_back(driver_e2e::without_positions(without_page_time(dir.get(name))));
  }
  return out;
}

void expect_same_pages(const run_output& got, const run_output& want) {
  ASSERT_EQ(want.result.status, 0);
  EXPECT_EQ(got.result.status, 0);
  ASSERT_EQ(got.files, want.files);
  for (size_t i = 0; i < got.files.size(); ++i)
    EXPECT_TRUE(got.contents[i] == want.contents[i]) << got.files[i];
}

void expect_same_run(const run_output& got, const run_output& want) {
  expect_same_pages(got, want);
  EXPECT_EQ(without_elapsed(got.result.out), without_elapsed(want.result.out));
  EXPECT_EQ(got.result.err, want.result.err);
}

const char combined_format[] = "%h %l %u %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-Agent}i\"";

TEST(LogFormatRun, PresetsGiveTheBuiltInReadersPages) {
  const std::string log = data_file("driver_access.log");
  const std::string common = each_line(log, as_common);
  const auto with_vhost = [](const std::string& line) { return "www.example.com:80 " + line; };
  struct reading {
    std::string format;
    std::string log;
    const std::string& builtin_log;
  };
  const reading cases[] = {
      {"combined", log, log},
      {combined_format, log, log},
      {std::string(combined_format) + " %D %T",
       each_line(log, [](const std::string& line) { return line + " 5120 0"; }), log},
      {"vhost_combined", each_line(log, with_vhost), log},
      {"common", common, common},
      {"vhost_common", each_line(common, [](const std::string& line) { return "www.example.com " + line; }),
       common},
  };
  for (const char* program : {TALLYVANE_EN, TALLYVANE_DE}) {
    for (const reading& c : cases) {
      SCOPED_TRACE(std::string(program) + ": " + c.format);
      const run_output want = run_on(program, c.builtin_log, "", {"-p"});
      expect_same_run(run_on(program, c.log, "LogFormat " + c.format + "\n", {"-p"}), want);
    }
  }
}

TEST(LogFormatRun, VirtualHostRulesGiveEachHostItsOwnPages) {
  // The fourth line, of the 2nd, is the second host's; the others, of the 1st and
  // the 2nd, the first host's. The second host's pages must not show the 1st.
  const std::vector<std::string> lines = lines_of(data_file("driver_access.log"));
  ASSERT_EQ(lines.size(), 5u);
  // Both sides are compared in small letters, whatever capitals each is written in.
  const std::string hosts[2] = {"www.example.com", "Shop.Example.NET"};
  const std::string patterns[2] = {"www.example.com", "SHOP.example.net"};
  std::string shared;
  std::string own[2];
  for (size_t i = 0; i < lines.size(); ++i) {
    const int h = i == 3 ? 1 : 0;
    shared += hosts[h] + ":443 " + lines[i] + "\n";
    own[h] += lines[i] + "\n";
  }
  for (int h = 0; h < 2; ++h) {
    SCOPED_TRACE(hosts[h]);
    const run_output want = run_on(TALLYVANE_EN, own[h], "", {"-T"});
    const std::string conf = "LogFormat vhost_combined\nVirtualHost " + patterns[h] + "\n";
    const run_output got = run_on(TALLYVANE_EN, shared, conf, {"-T"});
    expect_same_pages(got, want);
    const std::string ignored = h == 0 ? "(1 ignored)" : "(4 ignored)";
    EXPECT_NE(got.result.out.find("5 records " + ignored), std::string::npos) << got.result.out;
  }
}

// Without a LogFormat, a log that only a preset reads rightly is named with it once,
// at level 1, and read as before; with a format set, or under -Q, nothing is said.
TEST(LogFormatRun, LogOfAPresetWithoutLogFormatIsNamed) {
  const std::string log =
      each_line(data_file("driver_access.log"), [](const std::string& line) { return "www.example.com:443 " + line; });
  const struct {
    const char* program;
    std::string conf;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {TALLYVANE_EN, "", {"-q"},
       "Warning: Without a LogFormat the first lines are misread; they fit LogFormat vhost_combined (access.log)\n"},
      {TALLYVANE_DE, "", {"-q"},
       "Warnung: Ohne LogFormat werden die ersten Zeilen falsch gelesen; sie passen zu LogFormat vhost_combined "
       "(access.log)\n"},
      {TALLYVANE_EN, "", {"-Q"}, ""},
      {TALLYVANE_EN, "LogFormat vhost_combined\n", {"-q"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const run_output got = run_on(c.program, log, c.conf, c.args);
    EXPECT_EQ(got.result.status, 0);
    EXPECT_EQ(got.result.err, c.err);
    EXPECT_NE(std::find(got.files.begin(), got.files.end(), "usage_0324.html"), got.files.end());
  }
}

TEST(LogFormatRun, SiteBehindAProxyIsTheForwardedClient) {
  const char* clients[] = {"203.0.113.7", "203.0.113.7", "198.51.100.9", "192.0.2.77", "10.0.0.1"};
  const char* forwarded[] = {"203.0.113.7, 10.0.0.5, 10.0.0.1", "203.0.113.7:40122",
                             "[198.51.100.9]:443", "192.0.2.77", "-"};
  const std::vector<std::string> lines = lines_of(data_file("driver_access.log"));
  std::string proxied;
  std::string direct;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string rest = lines[i].substr(lines[i].find(' '));
    proxied += "10.0.0.1" + rest + " \"" + forwarded[i] + "\"\n";
    direct += clients[i] + rest + "\n";
  }
  const std::string conf = std::string("LogFormat ") + combined_format + " \"%{X-Forwarded-For}i\"\n";
  // Parsed ahead and, with Debug, line by line.
  for (const char* debug : {"", "-d"}) {
    SCOPED_TRACE(debug);
    std::vector<std::string> args{"-q"};
    if (debug[0] != '\0') args.push_back(debug);
    expect_same_run(run_on(TALLYVANE_EN, proxied, conf, args), run_on(TALLYVANE_EN, direct, "", args));
  }
}

TEST(LogFormatRun, LineThatDoesNotMatchIsABadRecord) {
  const std::string log = data_file("driver_access.log");
  const std::vector<std::string> lines = lines_of(log);
  const std::string mixed = lines[0] + "\n" + as_common(lines[1]) + "\n" + lines[2] + "\n";
  const run_output got = run_on(TALLYVANE_EN, mixed, "LogFormat combined\n", {"-q", "-T"});
  EXPECT_EQ(got.result.status, 0);
  EXPECT_EQ(got.result.err, "Skipping bad record (access.log, line 2)\n");
  EXPECT_NE(got.result.out.find("3 records (1 bad)"), std::string::npos) << got.result.out;
}

// 29 and 30 February 2023 are bad dates whichever reader takes the time: the month
// has 2 records, on days 27 and 28.
TEST(LogFormatRun, DaysThatDoNotExistAreBadDates) {
  std::string log;
  for (const char* day : {"27", "29", "28", "30"})
    log += std::string("192.0.2.1 - - [") + day +
           "/Feb/2023:10:00:00 +0000] \"GET / HTTP/1.1\" 200 10 \"-\" \"A\"\n";
  for (const char* conf : {"", "LogFormat combined\n",
                           "LogFormat %h %l %u [%{%d/%b/%Y:%H:%M:%S %z}t] \"%r\" %>s %b \"%{Referer}i\" "
                           "\"%{User-Agent}i\"\n"}) {
    SCOPED_TRACE(conf);
    const run_output got = run_on(TALLYVANE_EN, log, conf, {"-q"});
    EXPECT_EQ(got.result.status, 0);
    EXPECT_EQ(got.result.err,
              "Error: Skipping record (bad date) (access.log, line 2)\n"
              "Error: Skipping record (bad date) (access.log, line 4)\n");
    ASSERT_FALSE(got.files.empty());
    const auto history = std::find(got.files.begin(), got.files.end(), "tallyvane.hist");
    ASSERT_NE(history, got.files.end());
    const std::string line = got.contents[static_cast<size_t>(history - got.files.begin())];
    EXPECT_EQ(line.rfind("2 2023 2 2 1 ", 0), 0u) << line;
    EXPECT_NE(line.find(" 27 28\n"), std::string::npos) << line;
  }
}

TEST(LogFormatRun, FormatsThatCannotBeReadStopTheRun) {
  struct refusal {
    const char* program;
    std::string conf;
    const char* message;
  };
  const std::string too_long = [] {
    std::string s = "LogFormat %h %t \"%r\"";
    for (int i = 0; i < 70; ++i) s += " %D";
    return s + "\n";
  }();
  const refusal cases[] = {
      {TALLYVANE_EN, "LogFormat %h %l %u %t \"%r\" %>s %Z\n", "Error: Unusable LogFormat: unknown directive %Z"},
      {TALLYVANE_EN, "LogFormat %h [%{%Y-%m-%d}t] \"%r\"\n",
       "Error: Unusable LogFormat: time format other than the bracketed default in %{%Y-%m-%d}t"},
      {TALLYVANE_EN, "LogFormat %h \"%r\" %>s %b\n", "Error: Unusable LogFormat: no time (%t)"},
      {TALLYVANE_EN, "LogFormat %h %t %>s %b\n", "Error: Unusable LogFormat: no request (%r or %U)"},
      {TALLYVANE_EN, "LogFormat %h%u %t \"%r\"\n",
       "Error: Unusable LogFormat: two fields without text between them at %u"},
      {TALLYVANE_EN, "LogFormat %h %t \"%r\" %{Referer\n", "Error: Unusable LogFormat: unfinished directive %{Referer"},
      {TALLYVANE_EN, too_long, "Error: Unusable LogFormat: too many fields or too much text"},
      {TALLYVANE_EN, "LogFormat combined\nVirtualHost www.example.com\n",
       "Error: VirtualHost needs a LogFormat with %v or %V"},
      {TALLYVANE_EN, "VirtualHost www.example.com\n", "Error: VirtualHost needs a LogFormat with %v or %V"},
      {TALLYVANE_DE, "LogFormat %h %l %u %t \"%r\" %>s %Z\n", "Fehler: Unbrauchbares LogFormat: unbekannte Angabe %Z"},
      {TALLYVANE_DE, "LogFormat %h %t \"%r\" %\n", "Fehler: Unbrauchbares LogFormat: unvollst\xe4ndige Angabe %"},
      {TALLYVANE_DE, "VirtualHost www.example.com\n",
       "Fehler: VirtualHost braucht ein LogFormat mit %v oder %V"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.conf);
    const run_output got = run_on(c.program, data_file("driver_access.log"), c.conf, {"-p"});
    EXPECT_EQ(got.result.status, 1);
    EXPECT_EQ(got.result.err, std::string(c.message) + "\n");
    EXPECT_TRUE(got.files.empty()) << got.files.front();
  }
}

}  // namespace
