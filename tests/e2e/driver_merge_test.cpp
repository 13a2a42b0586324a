// Several logs in one run: the same pages, charts, index, history, state and summary
// line as one run over a single file holding their lines merged by time; compressed
// logs among them, standard input among them, the messages that name each log, and
// runs that must end without writing anything. Both editions.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/driver_run.h"
#include "intake/compressors.h"

namespace {

using driver_e2e::run_dir;
using driver_e2e::run_result;

struct edition {
  const char* name;
  const char* program;
};
const edition editions[] = {{"en", TALLYVANE_EN}, {"de", TALLYVANE_DE}};

// A log line and its time in seconds (-1: none the accounting would take).
struct entry {
  std::string text;
  long time;
};

std::string date_text(long time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm broken{};
  gmtime_r(&t, &broken);
  char text[40];
  std::strftime(text, sizeof text, "%d/%b/%Y:%H:%M:%S +0000", &broken);
  return text;
}

long may_28() {
  std::tm broken{};
  broken.tm_year = 2025 - 1900;
  broken.tm_mon = 4;
  broken.tm_mday = 28;
  return static_cast<long>(timegm(&broken));
}

entry hit(long time, int n) {
  const int status[] = {200, 200, 304, 404, 200};
  const char* agents[] = {"Mozilla/5.0 (X11; Linux x86_64)", "ExampleBot/1.0", "Lynx/2.8.9"};
  std::string text = "h" + std::to_string(n % 37) + ".example.net - - [" + date_text(time) +
                     "] \"GET /p" + std::to_string(n % 23) + ".html HTTP/1.1\" " +
                     std::to_string(status[n % 5]) + " " + std::to_string(100 + n % 900) +
                     " \"http://ref" + std::to_string(n % 7) + ".example.org/\" \"" + agents[n % 3] + "\"\n";
  return {text, time};
}

// One server's log: a line every step seconds from start on, with a bad record and a
// bad date among them when asked.
std::vector<entry> server_log(long start, long step, int count, int seed, bool bad_lines) {
  std::vector<entry> lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back(hit(start + i * step, seed * 1000 + i));
    if (bad_lines && i == count / 3) lines.push_back({"this is no log line\n", -1});
    if (bad_lines && i == count / 2)
      lines.push_back({"h1 - - [32/May/2025:10:00:00 +0000] \"GET / HTTP/1.0\" 200 1\n", -1});
  }
  return lines;
}

std::string text_of(const std::vector<entry>& lines) {
  std::string text;
  for (const entry& e : lines) text += e.text;
  return text;
}

// The lines of the logs merged as the program must merge them: the earliest time
// first, on equal times the log named first; a line without a time at once.
std::string premerged(const std::vector<std::vector<entry>>& logs) {
  std::vector<size_t> at(logs.size(), 0);
  std::string out;
  for (;;) {
    int best = -1;
    for (size_t i = 0; i < logs.size(); ++i) {
      if (at[i] == logs[i].size()) continue;
      const long t = logs[i][at[i]].time;
      if (t < 0) {
        best = static_cast<int>(i);
        break;
      }
      if (best < 0 || t < logs[static_cast<size_t>(best)][at[static_cast<size_t>(best)]].time)
        best = static_cast<int>(i);
    }
    if (best < 0) return out;
    out += logs[static_cast<size_t>(best)][at[static_cast<size_t>(best)]++].text;
  }
}

// Every file the run wrote, the pages without their time of generation.
std::map<std::string, std::string> outputs(const run_dir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.files("out")) {
    std::string bytes = dir.get("out/" + name);
    if (name.find(".html") != std::string::npos) bytes = driver_e2e::without_page_time(bytes);
    if (name == "tallyvane.current") bytes = driver_e2e::without_positions(bytes);
    files[name] = bytes;
  }
  return files;
}

std::string summary_line(const std::string& out) {
  const std::string line = out.substr(out.rfind('\n', out.size() - 2) + 1);
  return driver_e2e::without_elapsed(line);
}

struct named_log {
  std::string name;
  std::vector<entry> lines;
  std::string (*pack)(const std::string&);  // nullptr: plain
};

std::vector<named_log> several_servers() {
  const long start = may_28();
  std::vector<entry> b = server_log(start + 30, 90, 400, 2, true);
  // Server b's clock stepped back for a while: out of order in itself.
  b.insert(b.begin() + 200, hit(start + 200 * 90 - 7200, 9999));
  return {{"a.log", server_log(start, 60, 600, 1, true), nullptr},
          {"b.log.gz", b, compressors::gzip},
          {"c.log.xz", server_log(start, 120, 300, 3, false), compressors::xz},  // ties with a
          {"d.log.bz2", server_log(start + 7, 300, 120, 4, true), compressors::bzip2},
          {"e.log.zst", server_log(start + 3600, 45, 200, 5, false), compressors::zstd}};
}

// One chronological log over a month's end, rotated into three, named newest first.
std::vector<named_log> rotated() {
  const std::vector<entry> all = server_log(may_28() + 3 * 86400, 97, 3000, 6, true);
  const auto part = [&all](size_t from, size_t to) {
    return std::vector<entry>(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(to));
  };
  return {{"access.log", part(2000, 3000), nullptr},
          {"access.log.2.gz", part(0, 900), compressors::gzip},
          {"access.log.1", part(900, 2000), nullptr}};
}

struct merge_case {
  const char* name;
  std::vector<named_log> logs;
};

TEST(DriverMerge, SameAsOneRunOverThePremergedLines) {
  const merge_case cases[] = {{"several servers", several_servers()}, {"rotated logs", rotated()}};
  for (const edition& e : editions) {
    for (const merge_case& c : cases) {
      for (const bool debug : {false, true}) {
        SCOPED_TRACE(std::string(e.name) + ", " + c.name + (debug ? ", -d" : ""));
        std::vector<std::vector<entry>> lines;
        run_dir several;
        run_dir single;
        std::filesystem::create_directory(several.path("out"));
        std::filesystem::create_directory(single.path("out"));
        std::vector<std::string> args{"-p", "-q", "-T", "-o", "out"};
        if (debug) args.push_back("-d");
        std::vector<std::string> single_args = args;
        for (const named_log& log : c.logs) {
          lines.push_back(log.lines);
          const std::string text = text_of(log.lines);
          several.put(log.name, log.pack != nullptr ? log.pack(text) : text);
          args.push_back(log.name);
        }
        single.put("merged.log", premerged(lines));
        single_args.push_back("merged.log");

        const run_result got = several.run(e.program, args);
        const run_result expected = single.run(e.program, single_args);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(expected.status, 0);
        const std::map<std::string, std::string> files = outputs(several);
        EXPECT_GE(files.size(), 6u);
        EXPECT_TRUE(files == outputs(single));
        EXPECT_EQ(summary_line(got.out), summary_line(expected.out));
      }
    }
  }
}

// A log named on the command line that an earlier -p run has counted adds nothing:
// the second run gives what it gives without that log, and reads none of its lines.
TEST(DriverMerge, IncrementalRunPassesOverTheCountedLog) {
  const std::vector<named_log> logs = rotated();
  run_dir again;
  run_dir new_only;
  for (const run_dir* d : {&again, &new_only}) {
    std::filesystem::create_directory(d->path("out"));
    for (const named_log& log : logs)
      d->put(log.name, log.pack != nullptr ? log.pack(text_of(log.lines)) : text_of(log.lines));
    EXPECT_EQ(d->run(TALLYVANE_EN, {"-p", "-Q", "-o", "out", "access.log.2.gz", "access.log.1"}).status, 0);
  }
  const run_result second = again.run(TALLYVANE_EN, {"-p", "-T", "-o", "out", "access.log.1", "access.log"});
  const run_result expected = new_only.run(TALLYVANE_EN, {"-p", "-T", "-o", "out", "access.log"});
  EXPECT_EQ(second.status, 0);
  EXPECT_TRUE(outputs(again) == outputs(new_only));
  // The counted log continues at its end: the summary counts the new log's lines only.
  EXPECT_EQ(summary_line(second.out), summary_line(expected.out)) << second.out;
}

// Standard input among named logs reads as the file it holds would.
TEST(DriverMerge, StandardInputAmongNamedLogs) {
  const std::vector<named_log> logs = several_servers();
  run_dir dir;
  run_dir files_only;
  for (const run_dir* d : {&dir, &files_only}) {
    std::filesystem::create_directory(d->path("out"));
    d->put("a.log", text_of(logs[0].lines));
    d->put("b.log", text_of(logs[1].lines));
    d->put("c.log", text_of(logs[2].lines));
  }
  const run_result got = dir.run(TALLYVANE_EN, {"-p", "-o", "out", "a.log", "-", "c.log"}, "b.log");
  const run_result expected = files_only.run(TALLYVANE_EN, {"-p", "-o", "out", "a.log", "b.log", "c.log"});
  EXPECT_EQ(got.status, 0);
  EXPECT_TRUE(outputs(dir) == outputs(files_only));
  EXPECT_NE(got.out.find("Using logfile a.log\nUsing logfile STDIN\nUsing logfile c.log\n"), std::string::npos);
  // A second "-", also the one passed over after an option's argument, is refused.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"a.log", "-", "-"}, std::vector<std::string>{"-o", "out", "-", "a.log", "-"}}) {
    run_dir twice;
    twice.put("a.log", text_of(logs[0].lines));
    std::filesystem::create_directory(twice.path("out"));
    const run_result r = twice.run(TALLYVANE_EN, args, "a.log");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Standard input named more than once\n");
    EXPECT_TRUE(twice.files("out").empty());
  }
}

// At level 2 each log is named in order; a bad record is named by its log and its line
// there; the summary counts every log's records together.
TEST(DriverMerge, MessagesNameTheLogs) {
  const struct {
    const edition& e;
    const char* using_log;
    const char* bad_record;
  } cases[] = {
      {editions[0], "Using logfile", "Skipping bad record (second.log, line 3)\n"},
      {editions[1], "Verwende Protokolldatei",
       "\xdc" "berspringe ung\xfcltigen Eintrag. (second.log, Zeile 3)\n"},
  };
  const long start = may_28();
  for (const auto& c : cases) {
    for (const bool debug : {false, true}) {
      SCOPED_TRACE(std::string(c.e.name) + (debug ? ", -d" : ""));
      run_dir dir;
      dir.put("first.log", hit(start, 1).text + hit(start + 10, 2).text);
      dir.put("second.log", hit(start + 5, 3).text + hit(start + 6, 4).text + "junk\n" + hit(start + 20, 5).text);
      dir.put("empty.log", "");
      std::vector<std::string> args{"first.log", "second.log", "empty.log"};
      if (debug) args.insert(args.begin(), "-d");
      const run_result r = dir.run(c.e.program, args);
      EXPECT_EQ(r.status, 0);
      const std::string u = c.using_log;
      EXPECT_NE(r.out.find(u + " first.log\n" + u + " second.log\n" + u + " empty.log\n"), std::string::npos);
      const std::string bad = debug ? std::string(c.bad_record).substr(0, std::strlen(c.bad_record) - 1) + ":\njunk\n\n"
                                    : c.bad_record;
      EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
      EXPECT_EQ(summary_line(r.out).substr(0, 6), "6 " + std::string(c.e.name[0] == 'e' ? "reco" : "Eint"));
    }
  }
}

// A log that cannot be opened, or a damaged compressed log among sound ones: an error
// naming it, status 1, and nothing written.
TEST(DriverMerge, FailingLogWritesNothing) {
  const long start = may_28();
  std::string text;
  for (int i = 0; i < 3000; ++i) text += hit(start + i, i).text;
  const std::string packed = compressors::zstd(text);
  const struct {
    const edition& e;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {editions[0], {"a.log", "missing.log", "b.xz", "gone.log"},
       "Error: Can't open log file missing.log: No such file or directory\n"
       "Error: Can't open log file gone.log: No such file or directory\n"},
      {editions[1], {"a.log", "missing.log"},
       "Fehler: Kann die Protokolldatei nicht \xf6" "ffnen. missing.log: No such file or directory\n"},
      {editions[0], {"a.log", "dir"}, "Error: Can't open log file dir: Is a directory\n"},
      // Standard input that cannot be read (a directory): the read error names it.
      {editions[0], {"a.log", "-"}, "Error: Can't read log file STDIN: Is a directory\n"},
      {editions[1], {"-", "b.xz"}, "Fehler: Kann die Protokolldatei nicht lesen STDIN: Is a directory\n"},
      {editions[0], {"a.log", "cut.zst", "b.xz"}, "Error: Damaged compressed log file cut.zst\n"},
      {editions[1], {"-d", "cut.zst", "a.log"},
       "Fehler: Komprimierte Protokolldatei besch\xe4" "digt. cut.zst\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.e.name) + " " + c.args[1]);
    run_dir dir;
    dir.put("a.log", hit(start, 1).text);
    dir.put("b.xz", compressors::xz(hit(start + 1, 2).text));
    dir.put("cut.zst", packed.substr(0, packed.size() / 2));
    std::filesystem::create_directory(dir.path("dir"));
    std::vector<std::string> args{"-Q", "-p"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const run_result r = dir.run(c.e.program, args, "dir");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    // Nothing written.
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"a.log", "b.xz", "cut.zst", "dir"}));
  }
}

// count logs of lines lines each, plain and compressed in turn, named newest first: a
// rotated set one after the other, or with times that all overlap.
std::vector<named_log> many_logs(int count, int lines, bool overlapping) {
  std::string (*const packs[])(const std::string&) = {nullptr, compressors::gzip, compressors::xz,
                                                      compressors::zstd, compressors::bzip2};
  std::vector<named_log> logs;
  for (int i = count - 1; i >= 0; --i) {
    const long start = may_28() + (overlapping ? i : static_cast<long>(i) * lines * 10);
    logs.push_back({"access.log." + std::to_string(i), server_log(start, overlapping ? count : 10, lines, i, false),
                    packs[i % 5]});
  }
  return logs;
}

// Merged logs wait with their buffers released until the merge reaches them, beyond a
// quarter of the descriptor limit with their files closed, and are closed at their end:
// a rotated set of many logs runs under a limit of descriptors far below their number,
// with the outputs of one run over the premerged lines. Logs whose times all overlap
// must all be open at once: beyond the limit the run names the log and the reason
// (EMFILE) and writes nothing.
TEST(DriverMerge, ManyLogsUnderADescriptorLimit) {
  const struct {
    const char* name;
    bool overlapping;
    rlim_t limit;
  } cases[] = {{"rotated", false, 24}, {"overlapping", true, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<named_log> logs = many_logs(60, 40, c.overlapping);
    run_dir several;
    run_dir single;
    std::filesystem::create_directory(several.path("out"));
    std::filesystem::create_directory(single.path("out"));
    std::vector<std::string> args{"-Q", "-p", "-o", "out"};
    std::vector<std::vector<entry>> lines;
    for (const named_log& log : logs) {
      const std::string text = text_of(log.lines);
      several.put(log.name, log.pack != nullptr ? log.pack(text) : text);
      args.push_back(log.name);
      lines.push_back(log.lines);
    }
    single.put("merged.log", premerged(lines));
    run_result got;
    {
      const test_support::descriptor_limit limit(c.limit);
      got = several.run(TALLYVANE_EN, args);
    }
    if (!c.overlapping) {
      EXPECT_EQ(got.status, 0);
      EXPECT_EQ(got.err, "");
      EXPECT_EQ(single.run(TALLYVANE_EN, {"-Q", "-p", "-o", "out", "merged.log"}).status, 0);
      EXPECT_TRUE(outputs(several) == outputs(single));
      continue;
    }
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err.rfind("Error: Can't read log file access.log.", 0), 0u) << got.err;
    EXPECT_NE(got.err.find(": Too many open files\n"), std::string::npos) << got.err;
    EXPECT_TRUE(several.files("out").empty());
  }
}

// Peak memory does not grow with the logs: 200 rotated xz logs take about what one
// takes (each open log would hold its buffers, its dictionary and its text). The
// program's peak counts the test's own at the start, so the logs are made one at a time.
TEST(DriverMerge, MemoryDoesNotGrowWithTheLogs) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own memory (shadow, freed memory set aside) varies";
#endif
  run_dir several;
  run_dir one;
  std::vector<std::string> args{"-Q"};
  for (int i = 199; i >= 0; --i) {
    const std::string name = "access.log." + std::to_string(i) + ".xz";
    const std::string packed = compressors::xz(text_of(server_log(may_28() + i * 6000L, 10, 600, i, false)));
    several.put(name, packed);
    if (i == 0) one.put(name, packed);
    args.push_back(name);
  }
  const run_result got = several.run(TALLYVANE_EN, args);
  const run_result alone = one.run(TALLYVANE_EN, {"-Q", "access.log.0.xz"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(alone.status, 0);
  EXPECT_LT(got.max_rss_kb, alone.max_rss_kb + 16 * 1024)
      << "peak resident memory in KB, " << alone.max_rss_kb << " for one log";
}

// Each log shows the first ten of a kind of its own; the end line counts the rest of
// all logs together.
TEST(DriverMerge, EachLogShowsTenOfAKind) {
  const long start = may_28();
  std::string first, second;
  std::string shown[2];
  for (int i = 1; i <= 12; ++i) {
    first += "no shape\n";
    second += "no shape\n";
    if (i <= 10) {
      shown[0] += "Skipping bad record (first.log, line " + std::to_string(i) + ")\n";
      shown[1] += "Skipping bad record (second.log, line " + std::to_string(i) + ")\n";
    }
  }
  first += hit(start, 1).text;
  second += hit(start + 5, 2).text;
  run_dir dir;
  dir.put("first.log", first);
  dir.put("second.log", second);
  const run_result r = dir.run(TALLYVANE_EN, {"-q", "first.log", "second.log"});
  EXPECT_EQ(r.status, 0);
  // Lines without a time go out at the head of their logs, the first log's first.
  EXPECT_EQ(r.err, shown[0] + shown[1] +
                       "Warning: Not shown beyond the first ten of each kind in a log (-d shows all): 4 bad records\n");
}

}  // namespace
