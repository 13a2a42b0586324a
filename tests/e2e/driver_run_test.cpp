// Whole runs over small logs: the messages of start-up and of the read loop, the
// summary line, which files a run writes, the automatic configuration file and the
// incremental state. Elapsed times are matched by pattern, all other bytes exactly.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/driver_run.h"

namespace {

using driver_e2e::data_file;
using driver_e2e::run_dir;
using driver_e2e::run_result;

const char good_1[] =
    "192.0.2.10 - - [01/Mar/2024:10:15:00 +0000] \"GET /index.html HTTP/1.1\" 200 1043 "
    "\"http://www.example.com/start\" \"Mozilla/5.0 (X11; Linux x86_64)\"\n";
const char good_2[] =
    "198.51.100.5 - - [01/Mar/2024:10:20:31 +0000] \"GET /logo.gif HTTP/1.1\" 200 5120 \"-\" "
    "\"Mozilla/5.0 (X11; Linux x86_64)\"\n";
const char good_3[] =
    "host.example.org - - [02/Mar/2024:08:00:00 +0000] \"GET /docs/ HTTP/1.0\" 304 0 \"-\" "
    "\"Lynx/2.8.9\"\n";
const char older[] =
    "host.example.org - - [01/Mar/2024:09:00:00 +0000] \"GET /old HTTP/1.0\" 200 10 \"-\" \"-\"\n";
const char bad_date[] =
    "192.0.2.1 - - [01/Mar/2024:10:61:00 +0000] \"GET / HTTP/1.0\" 200 1 \"-\" \"-\"\n";
const char header[] =
    "format=%Ses->client.ip% - %Req->vars.auth-user% [%SYSDATE%] \"%Req->reqpb.clf-request%\" "
    "%Req->srvhdrs.clf-status% %Req->vars.p2c-cl%\n";
const char not_a_line[] = "this is not a log line\n";
const char continuation[] = "continuation of the long line\n";

// A log with every kind of line the read loop treats on its own.
struct mixed_log {
  std::string text;
  std::string long_a = std::string(4095, 'a');  // fills one read; continuation is its rest
  std::string long_b = std::string(5000, 'b') + "\n";  // one full read and a rest
  std::string long_c = std::string(4200, 'c');         // last line, no end of line

  mixed_log() {
    text = std::string(header) + good_1 + not_a_line + long_a + continuation + header + good_2 +
           long_b + bad_date + good_3 + older + long_c;
  }
};

std::regex summary(const std::string& words_before_time, const char* in, const char* seconds) {
  return std::regex(words_before_time + in + " [0-9]+\\.[0-9][0-9] " + seconds +
                    "(, [0-9]+/sec)?\n");
}

bool matches(const std::string& text, const std::regex& pattern) {
  return std::regex_match(text, pattern);
}

TEST(DriverRun, EveryKindOfLine) {
  run_dir dir;
  const mixed_log log;
  dir.put("mixed.log", log.text);
  const run_result r = dir.run(TALLYVANE_EN, {"-q", "-T", "mixed.log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "Skipping bad record (mixed.log, line 3)\n"
            "Error: Skipping oversized log record (mixed.log, line 4)\n"
            "Skipping bad record (mixed.log, line 5)\n"
            "Error: Skipping oversized log record (mixed.log, line 7)\n"
            "Error: Skipping record (bad date) (mixed.log, line 8)\n"
            "Error: Skipping oversized log record (mixed.log, line 11)\n");
  EXPECT_TRUE(matches(r.out, summary("11 records \\(2 ignored, 6 bad\\) ", "in", "seconds")))
      << r.out;
  EXPECT_TRUE(dir.has("index.html"));
  EXPECT_TRUE(dir.has("usage_0324.html"));
  EXPECT_TRUE(dir.has("tallyvane.hist"));
}

TEST(DriverRun, DebugEchoesTheLines) {
  run_dir dir;
  const mixed_log log;
  dir.put("mixed.log", log.text);
  const run_result r = dir.run(TALLYVANE_EN, {"-dq", "mixed.log"});
  EXPECT_EQ(r.status, 0);
  const std::string expected =
      std::string("Skipping bad record (mixed.log, line 3):\n") + not_a_line + "\n" +
      "Error: Skipping oversized log record (mixed.log, line 4):\n" + log.long_a + continuation + "\n" +
      "Skipping bad record (mixed.log, line 5):\n" + header + "\n" +
      "Error: Skipping oversized log record (mixed.log, line 7):\n" + log.long_b.substr(0, 4095) +
      log.long_b.substr(4095) + "\n" +
      "Error: Skipping record (bad date) (mixed.log, line 8):\n" + bad_date + "\n" +
      "Error: Skipping oversized log record (mixed.log, line 11):\n" + log.long_c.substr(0, 4095) +
      log.long_c.substr(4095) + "\n";
  EXPECT_EQ(r.err, expected);
  EXPECT_EQ(r.out, "");  // neither -T nor level 2
}

// 4,094 characters and the end of line fill one read, which ends with the line: the
// longest line one read takes whole, a record like any other (and the line after it
// too), read ahead on worker threads (without -d, when there is more than one
// processor) as read line by line (-d).
TEST(DriverRun, LongestWholeLineIsARecordOnBothPaths) {
  const std::string head =
      "192.0.2.7 - - [01/Mar/2024:10:18:00 +0000] \"GET /long HTTP/1.1\" 200 77 \"-\" \"";
  const std::string longest = head + std::string(4094 - head.size() - 1, 'M') + "\"";
  ASSERT_EQ(longest.size(), 4094u);
  for (const char* flags : {"-q", "-dq"}) {
    SCOPED_TRACE(flags);
    run_dir dir;
    dir.put("long.log", std::string(good_1) + longest + "\n" + good_2);
    const run_result r = dir.run(TALLYVANE_EN, {flags, "-T", "long.log"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(matches(r.out, summary("3 records ", "in", "seconds"))) << r.out;
    EXPECT_NE(dir.get("usage_0324.html").find("/long"), std::string::npos);
  }
}

// An over-long line ends with the first continuation read that is not full, however
// little room that read leaves: the line after it is a record again, on both paths.
TEST(DriverRun, OverlongLineEndsWithItsFirstShortContinuation) {
  for (const size_t rest : {size_t{100}, size_t{4093}}) {
    for (const char* flags : {"-q", "-dq"}) {
      SCOPED_TRACE(std::string(flags) + " rest " + std::to_string(rest));
      run_dir dir;
      dir.put("long.log", std::string(good_1) + std::string(4095 + rest, 'x') + "\n" + good_2);
      const run_result r = dir.run(TALLYVANE_EN, {flags, "-T", "long.log"});
      EXPECT_EQ(r.status, 0);
      EXPECT_NE(r.err.find("Error: Skipping oversized log record"), std::string::npos) << r.err;
      EXPECT_TRUE(matches(r.out, summary("3 records \\(1 bad\\) ", "in", "seconds"))) << r.out;
      EXPECT_NE(dir.get("usage_0324.html").find("/logo.gif"), std::string::npos);
    }
  }
}

// NUL bytes do not shorten a read: a long line that holds some is still one
// over-long record, and its continuation reads are dropped with it.
TEST(DriverRun, OverlongLineWithNulBytes) {
  run_dir dir;
  std::string long_line(9000, 'n');
  long_line[10] = '\0';    // inside the first read
  long_line[5000] = '\0';  // inside the first continuation read
  dir.put("nul.log", std::string(good_1) + long_line + "\n" + good_2);
  const run_result r = dir.run(TALLYVANE_EN, {"-q", "-T", "nul.log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Error: Skipping oversized log record (nul.log, line 2)\n");
  EXPECT_TRUE(matches(r.out, summary("3 records \\(1 bad\\) ", "in", "seconds"))) << r.out;
}

TEST(DriverRun, GermanWords) {
  run_dir dir;
  const mixed_log log;
  dir.put("mixed.log", log.text);
  const run_result r = dir.run(TALLYVANE_DE, {"-q", "-T", "mixed.log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "\xdc" "berspringe ung\xfcltigen Eintrag. (mixed.log, Zeile 3)\n"
            "Fehler: \xdc" "berspringe \xfc" "berlangen Eintrag (mixed.log, Zeile 4)\n"
            "\xdc" "berspringe ung\xfcltigen Eintrag. (mixed.log, Zeile 5)\n"
            "Fehler: \xdc" "berspringe \xfc" "berlangen Eintrag (mixed.log, Zeile 7)\n"
            "Fehler: Ignoriere Eintrag (Datum ung\xfcltig). (mixed.log, Zeile 8)\n"
            "Fehler: \xdc" "berspringe \xfc" "berlangen Eintrag (mixed.log, Zeile 11)\n");
  EXPECT_TRUE(matches(r.out, summary("11 Eintr\xe4ge \\(2 ignoriert, 6 ung\xfcltig\\) ", "in",
                                     "Sekunden")))
      << r.out;
}

TEST(DriverRun, StartUpMessagesInOrder) {
  const struct {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    bool from_stdin;
    std::string start;
    const char* output_dir;  // where the files must appear ("" for work/)
  } cases[] = {
      {"defaults", TALLYVANE_EN, {"-i", "access.log"}, false,
       "Tallyvane V1.22-06 ( ) English\n"
       "Using logfile access.log\n"
       "Creating output in current directory\n"
       "Hostname for reports is 'localhost'\n"
       "Ignoring previous history...\n",
       ""},
      {"output directory, relative log", TALLYVANE_EN,
       {"-i", "-o", "out", "-n", "www.example.org", "access.log"}, false,
       "Tallyvane V1.22-06 ( ) English\n"
       "Using logfile access.log\n"
       "Creating output in out\n"
       "Hostname for reports is 'www.example.org'\n"
       "Ignoring previous history...\n",
       "out"},
      {"standard input", TALLYVANE_EN, {"-i"}, true,
       "Tallyvane V1.22-06 ( ) English\n"
       "Using logfile STDIN\n"
       "Creating output in current directory\n"
       "Hostname for reports is 'localhost'\n"
       "Ignoring previous history...\n",
       ""},
      {"German", TALLYVANE_DE, {"-i"}, true,
       "Tallyvane V1.22-06 ( ) German\n"
       "Verwende Protokolldatei STDIN\n"
       "Erzeuge Dateien in aktuelles Verzeichnis\n"
       "Rechnername f\xfcr Bericht ist 'localhost'\n"
       "Ignoriere vorhandene historische Daten...\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_dir dir;
    dir.put("access.log", data_file("driver_access.log"));
    std::filesystem::create_directory(dir.path("out"));
    const run_result r = dir.run(c.program, c.args, c.from_stdin ? "access.log" : "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, c.start.size()), c.start);
    // The summary closes the output.
    const size_t last = r.out.rfind('\n', r.out.size() - 2);
    const std::string summary_line = r.out.substr(last + 1);
    EXPECT_TRUE(std::regex_match(summary_line, std::regex("5 [^ ]+ [^ ]+ [0-9]+\\.[0-9][0-9] [^ ]+(, [0-9]+/sec)?\n")))
        << summary_line;
    const std::vector<std::string> files = dir.files(c.output_dir);
    EXPECT_TRUE(std::find(files.begin(), files.end(), "tallyvane.hist") != files.end());
    EXPECT_TRUE(std::find(files.begin(), files.end(), "index.html") != files.end());
    EXPECT_TRUE(std::find(files.begin(), files.end(), "usage_0324.html") != files.end());
  }
}

TEST(DriverRun, NoValidRecords) {
  const struct {
    const char* name;
    const char* program;
    std::string log;
    std::vector<std::string> args;
    std::string out;
    std::string err;
  } cases[] = {
      {"empty log", TALLYVANE_EN, "", {"-q"}, "No valid records found!\n", ""},
      {"empty log, level 0", TALLYVANE_EN, "", {"-Q", "-T"}, "", ""},
      {"only a header", TALLYVANE_EN, header, {"-q"}, "No valid records found!\n", ""},
      {"only bad lines", TALLYVANE_EN, std::string(not_a_line) + bad_date, {"-q", "-p"},
       "No valid records found!\n",
       "Skipping bad record (access.log, line 1)\nError: Skipping record (bad date) (access.log, line 2)\n"},
      {"German", TALLYVANE_DE, "", {"-q"}, "Keine g\xfcltigen Eintr\xe4ge gefunden!\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_dir dir;
    dir.put("access.log", c.log);
    std::vector<std::string> args = c.args;
    args.push_back("access.log");
    const run_result r = dir.run(c.program, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // Nothing written.
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"access.log"}));
  }
}

// With -p, a log without a single line (rotated away and left empty, also compressed,
// also every one of several) ends the run with a note at level 2 and status 0, and
// leaves every file of the last run as it was; a log of bad lines still fails above.
TEST(DriverRun, EmptyLogWithIncrementalChangesNothing) {
  const auto at_level_2 = [](const std::string& log) {
    return "Tallyvane V1.22-06 ( ) English\nUsing logfile " + log +
           "\nCreating output in current directory\nHostname for reports is 'localhost'\n"
           "Reading history file... tallyvane.hist\nReading previous run data.. tallyvane.current\n"
           "Nothing to read in the log, nothing written\n0 records in T\n";
  };
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"empty", {"-p", "empty.log"}, at_level_2("empty.log")},
      {"compressed", {"-p", "empty.log.gz"}, at_level_2("empty.log.gz")},
      {"several", {"-p", "-q", "empty.log", "empty.log.gz"}, ""},
      {"timed", {"-p", "-q", "-T", "empty.log"}, "0 records in T\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_dir dir;
    dir.put("access.log", data_file("driver_access.log"));
    ASSERT_EQ(dir.run(TALLYVANE_EN, {"-p", "-q", "access.log"}).status, 0);
    dir.put("empty.log", "");
    // A gzip member of no bytes.
    dir.put("empty.log.gz", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\x03\0\0\0\0\0\0\0\0\0", 20));
    std::vector<std::string> before;
    for (const std::string& name : dir.files()) before.push_back(name + ":" + dir.get(name));

    const run_result r = dir.run(TALLYVANE_EN, c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(driver_e2e::without_elapsed(r.out), c.out);
    std::vector<std::string> after;
    for (const std::string& name : dir.files()) after.push_back(name + ":" + dir.get(name));
    EXPECT_EQ(after, before);
  }
}

// A log older than the history's twelve months gets its pages, but the history and the
// index keep the newer months, and each older month is named in a warning.
TEST(DriverRun, OlderLogKeepsTheNewestMonthsInTheHistory) {
  const auto hit = [](const char* date) {
    return std::string("192.0.2.1 - - [") + date + " +0000] \"GET / HTTP/1.1\" 200 10 \"-\" \"A\"\n";
  };
  run_dir dir;
  dir.put("new.log", hit("05/Oct/2015:10:00:00"));
  dir.put("old.log", hit("01/Mar/2011:10:00:00") + hit("07/Oct/2011:10:00:00") + hit("02/Nov/2014:10:00:00"));
  ASSERT_EQ(dir.run(TALLYVANE_EN, {"-q", "new.log"}).status, 0);
  const run_result r = dir.run(TALLYVANE_EN, {"-q", "old.log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "Warning: Older than the last twelve months of the history, not kept in it: March 2011\n"
            "Warning: Older than the last twelve months of the history, not kept in it: October 2011\n");
  EXPECT_TRUE(dir.has("usage_0311.html"));
  EXPECT_TRUE(dir.has("usage_1011.html"));
  // November 2014 is one of the newest twelve: it joins October 2015.
  EXPECT_EQ(dir.get("tallyvane.hist"), "10 2015 1 1 1 0 5 5\n11 2014 1 1 1 0 2 2\n");
  const std::string index = dir.get("index.html");
  EXPECT_NE(index.find("usage_1015.html"), std::string::npos);
  EXPECT_NE(index.find("usage_1114.html"), std::string::npos);
  EXPECT_EQ(index.find("usage_0311"), std::string::npos);
  EXPECT_EQ(index.find("usage_1011"), std::string::npos);
}

TEST(DriverRun, AutomaticConfigurationFile) {
  run_dir dir;
  dir.put("access.log", data_file("driver_access.log"));
  dir.put("tallyvane.conf", "IgnoreSite *\nHostName conf.example\nQuiet yes\n");
  // Every record is ignored: a summary but no files, status 0.
  const run_result r = dir.run(TALLYVANE_EN, {"-T", "access.log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(matches(r.out, summary("5 records \\(5 ignored\\) ", "in", "seconds"))) << r.out;
  EXPECT_EQ(dir.files(),
            (std::vector<std::string>{"access.log", "tallyvane.conf"}));

  // The command line comes after the file and overrides it.
  const run_result loud = dir.run(TALLYVANE_EN, {"-n", "cli.example", "access.log"});
  EXPECT_EQ(loud.out, "");  // still quiet, no -T
  dir.put("tallyvane.conf", "HostName conf.example\nhostname x\n");
  const run_result named = dir.run(TALLYVANE_EN, {"-i", "-n", "cli.example", "access.log"});
  EXPECT_NE(named.out.find("Warning: Invalid keyword 'hostname' (tallyvane.conf)\n"
                           "Tallyvane V1.22-06 ( ) English\n"),
            std::string::npos);
  EXPECT_NE(named.out.find("Hostname for reports is 'cli.example'\n"), std::string::npos);
}

TEST(DriverRun, IncrementalState) {
  run_dir dir;
  dir.put("access.log", data_file("driver_access.log"));
  const run_result first = dir.run(TALLYVANE_EN, {"-p", "-q", "-T", "access.log"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_TRUE(matches(first.out, summary("5 records ", "in", "seconds"))) << first.out;
  ASSERT_TRUE(dir.has("tallyvane.current"));
  const std::string state = dir.get("tallyvane.current");

  // The same log again: it continues at the end the state keeps for it, nothing is
  // read and nothing is written.
  std::filesystem::remove(dir.path("index.html"));
  std::filesystem::remove(dir.path("usage_0324.html"));
  const run_result second = dir.run(TALLYVANE_EN, {"-p", "-q", "-T", "access.log"});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, "");
  EXPECT_TRUE(matches(second.out, summary("0 records ", "in", "seconds"))) << second.out;
  EXPECT_FALSE(dir.has("index.html"));
  EXPECT_FALSE(dir.has("usage_0324.html"));
  EXPECT_EQ(dir.get("tallyvane.current"), state);

  // A damaged state is reported and the run counts the log as if there were none; the
  // damaged file is kept beside the new state, replacing an older one.
  dir.put("tallyvane.current", "not a state file\n");
  dir.put("tallyvane.current.damaged", "older damage\n");
  const run_result damaged = dir.run(TALLYVANE_EN, {"-p", "-q", "-T", "access.log"});
  EXPECT_EQ(damaged.status, 0);
  EXPECT_EQ(damaged.err.substr(0, damaged.err.find('\n') + 1),
            "Error: Unable to restore run data, keeping it as tallyvane.current.damaged (1)\n");
  EXPECT_TRUE(matches(damaged.out, summary("5 records ", "in", "seconds"))) << damaged.out;
  EXPECT_TRUE(dir.has("usage_0324.html"));
  EXPECT_EQ(dir.get("tallyvane.current.damaged"), "not a state file\n");
  EXPECT_EQ(dir.get("tallyvane.current"), state);

  // -Q silences the restore error but not the summary of -T.
  dir.put("tallyvane.current", "not a state file\n");
  const run_result silent = dir.run(TALLYVANE_EN, {"-p", "-Q", "-T", "access.log"});
  EXPECT_EQ(silent.err, "");
  EXPECT_TRUE(matches(silent.out, summary("5 records ", "in", "seconds"))) << silent.out;
}

// The summary's time is that of a monotonic clock with its fraction: a read that waits
// 0.3 seconds on its pipe shows at least 0.30, where whole seconds showed 0.00.
TEST(DriverRun, SummaryTimeHasItsFraction) {
  run_dir dir;
  ASSERT_EQ(::mkfifo(dir.path("pipe").c_str(), 0600), 0);
  std::thread writer([&dir] {
    const int fd = ::open(dir.path("pipe").c_str(), O_WRONLY);
    if (fd < 0) return;
    (void)!::write(fd, good_1, sizeof good_1 - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    (void)!::write(fd, good_2, sizeof good_2 - 1);
    ::close(fd);
  });
  const run_result r = dir.run(TALLYVANE_EN, {"-q", "-T", "-"}, "pipe");
  writer.join();
  EXPECT_EQ(r.status, 0);
  std::smatch time;
  ASSERT_TRUE(std::regex_match(r.out, time, std::regex("2 records in ([0-9]+\\.[0-9][0-9]) seconds\n")))
      << r.out;
  EXPECT_GE(std::stod(time[1].str()), 0.29);
  EXPECT_LT(std::stod(time[1].str()), 1.0);  // whole seconds gave 0.00 or 1.00
}

TEST(DriverRun, TopCountsAndAllocationMessages) {
  run_dir dir;
  dir.put("access.log", data_file("driver_access.log"));
  const run_result r =
      dir.run(TALLYVANE_EN, {"-q", "-U", "-5", "-S", "0", "-C", "300", "-A", "x", "access.log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Can't allocate enough memory, Top URLs disabled!\n");
  const run_result quiet = dir.run(TALLYVANE_EN, {"-Q", "-R", "-1", "access.log"});
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.status, 0);
}

// The top arrays follow what the tables hold, not the setting: a huge Top count on a
// small log costs no memory and changes no byte of the page.
TEST(DriverRun, HugeTopCountsStaySmall) {
  run_dir usual, huge;
  usual.put("access.log", data_file("driver_access.log"));
  huge.put("access.log", data_file("driver_access.log"));
  const run_result expected = usual.run(TALLYVANE_EN, {"-q", "access.log"});
  const run_result got = huge.run(
      TALLYVANE_EN, {"-q", "-S", "2000000000", "-U", "2000000000", "-R", "2000000000", "-A",
                     "2000000000", "access.log"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, "");
  EXPECT_LT(got.max_rss_kb, 256 * 1024) << "peak resident memory in KB";
  // The headings count the rows shown, which the settings do not change here.
  EXPECT_EQ(driver_e2e::without_page_time(huge.get("usage_0324.html")),
            driver_e2e::without_page_time(usual.get("usage_0324.html")));
}

// Windows line ends: a CRLF log gives the pages, history and state of the LF log, on
// the threaded path and line by line with -d, whose messages show lines without CR.
TEST(DriverRun, CrlfLogReadsLikeTheLfLog) {
  const std::string lf = data_file("driver_access.log") + not_a_line;
  const std::string crlf = std::regex_replace(lf, std::regex("\n"), "\r\n");
  ASSERT_NE(crlf, lf);
  auto page = [](const run_dir& dir, const char* name) {
    return driver_e2e::without_page_time(dir.get(name));
  };
  for (const char* option : {"-p", "-d"}) {
    SCOPED_TRACE(option);
    run_dir plain, windows;
    plain.put("access.log", lf);
    windows.put("access.log", crlf);
    const run_result expected = plain.run(TALLYVANE_EN, {"-q", "-p", option, "access.log"});
    const run_result got = windows.run(TALLYVANE_EN, {"-q", "-p", option, "access.log"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, expected.err);
    EXPECT_EQ(got.err.find('\r'), std::string::npos);
    EXPECT_EQ(windows.files(), plain.files());
    EXPECT_EQ(page(windows, "usage_0324.html"), page(plain, "usage_0324.html"));
    EXPECT_EQ(page(windows, "index.html"), page(plain, "index.html"));
    EXPECT_EQ(windows.get("tallyvane.hist"), plain.get("tallyvane.hist"));
    EXPECT_EQ(driver_e2e::without_positions(windows.get("tallyvane.current")),
              driver_e2e::without_positions(plain.get("tallyvane.current")));
    EXPECT_EQ(windows.get("usage_0324.html").find("&quot;"), std::string::npos);
  }
}

// Hostile names through whole runs: a group entry crafted into the state file and a
// referrer of another scheme reach the page as text, never as markup or a live link.
TEST(DriverRun, CraftedGroupsAndForeignReferrersReachThePageAsText) {
  run_dir dir;
  dir.put("first.log", good_1);
  ASSERT_EQ(dir.run(TALLYVANE_EN, {"-q", "-p", "first.log"}).status, 0);
  std::string state = dir.get("tallyvane.current");
  const std::string head = "# -referrers- \n";
  const size_t at = state.find(head);
  ASSERT_NE(at, std::string::npos);
  state.insert(at + head.size(), "<script>alert(1)</script>\n2 9\n");
  dir.put("tallyvane.current", state);

  dir.put("second.log",
          "192.0.2.20 - - [01/Mar/2024:11:00:00 +0000] \"GET /a HTTP/1.1\" 200 10 "
          "\"javascript:alert(2)\" \"-\"\n"
          "192.0.2.21 - - [01/Mar/2024:11:00:01 +0000] \"GET /b HTTP/1.1\" 200 10 "
          "\"HTTPS://www.example.com/\" \"-\"\n");
  const run_result r = dir.run(TALLYVANE_EN, {"-q", "-p", "second.log"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string page = dir.get("usage_0324.html");
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_NE(page.find("<STRONG>&lt;script&gt;alert(1)&lt;/script&gt;</STRONG>"), std::string::npos);
  EXPECT_EQ(page.find("HREF=\"javascript:"), std::string::npos);
  // The referrer is cut at its parenthesis as every referrer is; the scheme of an
  // address is lowered.
  EXPECT_NE(page.find("<FONT SIZE=\"-1\">javascript:alert</FONT>"), std::string::npos);
  EXPECT_NE(page.find("<A HREF=\"https://www.example.com/\">https://www.example.com/</A>"),
            std::string::npos);
}

}  // namespace

// A site group longer than a site name is cut with a warning when its entry is made;
// the warning keeps its place among the other messages, between the first line's
// record and the bad second line, however the lines are accounted.
TEST(DriverRun, LongSiteGroupWarnsInItsPlace) {
  run_dir dir;
  dir.put("tallyvane.conf", "GroupSite ho*" + std::string(66, 'x') + "*\n");
  const std::string good =
      " - - [02/Mar/2024:10:00:00 +0000] \"GET /a.html HTTP/1.0\" 200 100 \"-\" \"a\"\n";
  dir.put("group.log", "host1.example.com" + good + "not a log line\n" + "host2.example.com" +
                           good + "other.example.com" + good);
  const run_result r = dir.run(TALLYVANE_EN, {"-q", "group.log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "[new_hnode] Warning: String exceeds storage size\n"
            "Skipping bad record (group.log, line 2)\n");
}
