// Incremental runs that continue each log where the last run stopped in it: the
// reproductions of lines out of time order in a growing log and in pieces, a log named
// twice, a log rotated and compressed under new names, a log rewritten in place, a
// line still being written, a state of the layout before positions; and a randomized
// sequence of runs over a growing, rotated and compressed log, with runs killed at
// random moments, that must end in the files of one run over all the lines.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "e2e/driver_run.h"
#include "e2e/persist_e2e.h"
#include "intake/compressors.h"

namespace persist_e2e {
namespace {

// One combined line for 192.0.2.n at the given time of 10 March 2026.
std::string l(int n, int hour, int min, int sec) {
  char text[200];
  std::snprintf(text, sizeof text,
                "192.0.2.%d - - [10/Mar/2026:%02d:%02d:%02d +0000] \"GET /p%d HTTP/1.1\" 200 100 "
                "\"-\" \"ua\"\n",
                n, hour, min, sec, n);
  return text;
}
std::string l(int n, int sec) { return l(n, 10, 0, sec); }

// The hits of the history's month line (March 2026), -1 without one.
long long march_hits(const std::string& dir) {
  const std::string history = read_file(dir + "/tallyvane.hist");
  long long month = 0, year = 0, hits = -1;
  if (std::sscanf(history.c_str(), "%lld %lld %lld", &month, &year, &hits) != 3 || month != 3)
    return -1;
  return hits;
}

run_result run_in(const temp_dir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"-p", "-q"});
  return run_program(dir.path, args);
}

TEST(PersistPositions, LinesOutOfOrderAreCountedOnce) {
  // A growing log whose lines are not in time order: 4 requests.
  {
    temp_dir dir;
    write_file(dir / "access.log", l(1, 5) + l(2, 9) + l(3, 7));
    ASSERT_EQ(run_in(dir, {"access.log"}).status, 0);
    write_file(dir / "access.log", l(1, 5) + l(2, 9) + l(3, 7) + l(4, 10));
    ASSERT_EQ(run_in(dir, {"access.log"}).status, 0);
    EXPECT_EQ(march_hits(dir.path), 4);
  }
  // Separate pieces whose times overlap: 5 requests.
  {
    temp_dir dir;
    write_file(dir / "part1.log", l(1, 5) + l(2, 7));
    write_file(dir / "part2.log", l(3, 7) + l(4, 6) + l(5, 10));
    ASSERT_EQ(run_in(dir, {"part1.log"}).status, 0);
    ASSERT_EQ(run_in(dir, {"part2.log"}).status, 0);
    EXPECT_EQ(march_hits(dir.path), 5);
  }
}

TEST(PersistPositions, ALogNamedTwiceIsReadOnce) {
  for (const char* option : {"-Q", "-p"}) {
    SCOPED_TRACE(option);
    temp_dir dir;
    write_file(dir / "access.log", l(1, 5) + l(2, 7));
    std::filesystem::create_directory(dir / "web1");
    write_file(dir / "web1/copy.log.gz", compressors::gzip(l(1, 5) + l(2, 7)));
    const run_result r =
        run_program(dir.path, {option, "access.log", "access.log", "web1/copy.log.gz"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(march_hits(dir.path), 2);
    EXPECT_EQ(r.err,
              std::string(std::strcmp(option, "-Q") == 0 ? "" :
                          "Warning: Log named more than once, read once: access.log\n"
                          "Warning: Log named more than once, read once: web1/copy.log.gz\n"));
  }
  // The German edition's words (ISO 8859-1).
  temp_dir dir;
  write_file(dir / "access.log", l(1, 5));
  std::vector<std::string> argv{"tallyvane", "access.log", "access.log"};
  const std::string err = dir.path + ".stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> words;
    for (auto& word : argv) words.push_back(word.data());
    words.push_back(nullptr);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_RDWR);
    if (e < 0 || null < 0 || ::chdir(dir.path.c_str()) != 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(e, 2);
    ::execv(TALLYVANE_DE, words.data());
    ::_exit(127);
  }
  EXPECT_EQ(wait_program(pid), 0);
  EXPECT_EQ(read_file(err), "Warnung: Protokolldatei mehrfach angegeben, einmal gelesen: access.log\n");
  std::remove(err.c_str());
}

// access.log -> access.log.1 -> access.log.2.gz: each piece continues where it
// stopped, whatever its name; a log truncated and written anew is a new log; a line
// still being written is counted once it is whole.
TEST(PersistPositions, RotatedCompressedAndRewrittenLogs) {
  temp_dir dir;
  std::string a = l(1, 10, 0, 1) + l(2, 10, 0, 2);
  write_file(dir / "access.log", a);
  ASSERT_EQ(run_in(dir, {"access.log"}).status, 0);
  a += l(3, 10, 5, 0);
  const std::string half = l(4, 10, 6, 0).substr(0, 30);
  write_file(dir / "access.log", a + half);  // the server is writing line 4
  ASSERT_EQ(run_in(dir, {"access.log"}).status, 0);
  EXPECT_EQ(march_hits(dir.path), 3);
  a += l(4, 10, 6, 0);
  write_file(dir / "access.log", a);
  ASSERT_EQ(std::rename((dir / "access.log").c_str(), (dir / "access.log.1").c_str()), 0);
  std::string b = l(5, 10, 10, 0);
  write_file(dir / "access.log", b);
  ASSERT_EQ(run_in(dir, {"access.log.1", "access.log"}).status, 0);
  EXPECT_EQ(march_hits(dir.path), 5);
  // The second rotation compresses the first piece.
  write_file(dir / "access.log.2.gz", compressors::gzip(a));
  std::remove((dir / "access.log.1").c_str());
  b += l(6, 10, 20, 0);
  write_file(dir / "access.log.1", b);
  write_file(dir / "access.log", l(7, 10, 30, 0));
  ASSERT_EQ(run_in(dir, {"access.log.2.gz", "access.log.1", "access.log"}).status, 0);
  EXPECT_EQ(march_hits(dir.path), 7);
  // Copy and truncate: the log holds other lines from its start, also when it is
  // longer than the place the state keeps for it.
  write_file(dir / "access.log", l(8, 10, 40, 0) + l(9, 10, 40, 1) + l(10, 10, 40, 2));
  ASSERT_EQ(run_in(dir, {"access.log"}).status, 0);
  EXPECT_EQ(march_hits(dir.path), 10);
  // Nothing new: nothing read, nothing written.
  const std::string state = read_file(dir / "tallyvane.current");
  const run_result again =
      run_program(dir.path, {"-p", "-q", "-T", "access.log.2.gz", "access.log.1", "access.log"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(driver_e2e::without_elapsed(again.out), "0 records in T\n");
  EXPECT_EQ(read_file(dir / "tallyvane.current"), state);
}

// Pieces of a log counted one by one, then the whole log they were cut from: the whole
// log goes on after the first piece's place with the second piece's text, which it
// passes over as far as that piece was read; only what neither piece held is counted.
TEST(PersistPositions, AWholeLogAfterItsPiecesAddsOnlyWhatIsNew) {
  std::string first, second;
  for (int n = 0; n < 60; ++n) first += l(n, 10, n / 2, n % 60);
  for (int n = 60; n < 120; ++n) second += l(n, 11, n / 2 - 30, n % 60);
  const std::string more = l(200, 12, 0, 0) + l(201, 12, 0, 1);
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "the whole log compressed" : "plain");
    temp_dir dir;
    write_file(dir / "first.half", first);
    write_file(dir / "second.half", second);
    write_file(dir / "whole.log", packed ? compressors::gzip(first + second + more) : first + second + more);
    for (const char* log : {"first.half", "second.half", "whole.log"})
      ASSERT_EQ(run_in(dir, {log}).status, 0) << log;
    EXPECT_EQ(march_hits(dir.path), 122);
  }
}

// A log that continues at a place numbers its lines on from there: a bad record is
// named with its line in the whole log, alone or merged, on both read paths.
TEST(PersistPositions, LinesAreNumberedOnAcrossRuns) {
  for (const char* workers : {"0", "2"}) {
    for (const bool merged : {false, true}) {
      SCOPED_TRACE(std::string(merged ? "merged" : "alone") + ", workers " + workers);
      ::setenv("TALLYVANE_WORKERS", workers, 1);
      temp_dir dir;
      write_file(dir / "other.log", l(90, 9, 0, 0));
      const std::vector<std::string> logs =
          merged ? std::vector<std::string>{"other.log", "access.log"} : std::vector<std::string>{"access.log"};
      std::string text = l(1, 10, 0, 1) + l(2, 10, 0, 2);
      write_file(dir / "access.log", text);
      ASSERT_EQ(run_in(dir, logs).status, 0);
      text += l(3, 10, 0, 3) + "not a log line\n" + l(4, 10, 0, 4);
      write_file(dir / "access.log", text);
      std::vector<std::string> args{"-p"};
      args.insert(args.end(), logs.begin(), logs.end());
      const run_result r = run_program(dir.path, args);
      EXPECT_EQ(r.status, 0);
      EXPECT_NE(r.err.find("(access.log, line 4)"), std::string::npos) << r.err;
      // The next run numbers on after the last line.
      text += "not a log line either\n" + l(5, 10, 0, 5);
      write_file(dir / "access.log", text);
      const run_result again = run_program(dir.path, args);
      EXPECT_NE(again.err.find("(access.log, line 6)"), std::string::npos) << again.err;
      ::unsetenv("TALLYVANE_WORKERS");
    }
  }
}

// Only a log's own first line can be its header: a continued log's first line read is
// a bad record like any other there, on both read paths.
TEST(PersistPositions, TheFirstLineAfterThePlaceIsNoHeader) {
  for (const char* workers : {"0", "2"}) {
    SCOPED_TRACE(std::string("workers ") + workers);
    ::setenv("TALLYVANE_WORKERS", workers, 1);
    temp_dir dir;
    std::string text = l(1, 10, 0, 1);
    write_file(dir / "access.log", text);
    ASSERT_EQ(run_in(dir, {"access.log"}).status, 0);
    text += "format=common\n" + l(2, 10, 0, 2);
    write_file(dir / "access.log", text);
    const run_result r = run_program(dir.path, {"-p", "access.log"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("(access.log, line 2)"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("2 records (1 bad)"), std::string::npos) << r.out;
    ::unsetenv("TALLYVANE_WORKERS");
  }
}

// A state of the layout before positions restores as it did: the run skips by the time
// of the last record, and the state it writes carries positions.
TEST(PersistPositions, AStateWithoutPositionsResumesByTime) {
  temp_dir dir;
  write_file(dir / "access.log", l(1, 10, 0, 1) + l(2, 10, 0, 2));
  ASSERT_EQ(run_in(dir, {"access.log"}).status, 0);
  std::string state = read_file(dir / "tallyvane.current");
  const size_t section = state.find("# -positions- ");
  ASSERT_NE(section, std::string::npos);
  write_file(dir / "tallyvane.current", state.substr(0, section));
  write_file(dir / "access.log", l(1, 10, 0, 1) + l(2, 10, 0, 2) + l(3, 10, 0, 3));
  ASSERT_EQ(run_in(dir, {"access.log"}).status, 0);
  EXPECT_EQ(march_hits(dir.path), 3);
  const state_sections saved = read_state(read_file(dir / "tallyvane.current"));
  ASSERT_EQ(saved.positions.size(), 2u);
  EXPECT_EQ(saved.positions[0], "# -positions- 1\n");
  write_file(dir / "access.log", l(1, 10, 0, 1) + l(2, 10, 0, 2) + l(3, 10, 0, 3) + l(4, 10, 0, 2));
  ASSERT_EQ(run_in(dir, {"access.log"}).status, 0);
  EXPECT_EQ(march_hits(dir.path), 4);
}

// ---------------------------------------------------------------------------------
// The randomized sequence.

// Lines from 31 March 2026 20:00 into 1 April, each written a little after its time
// (up to 40 seconds late, within its hour, so that no line comes from an hour before
// one written earlier and the hour order of the accounting takes every line whatever
// the order the runs merge them in).
std::string random_lines(std::mt19937& random, int count) {
  std::string text;
  long written = 0;
  for (int i = 0; i < count; ++i) {
    written += 1 + static_cast<long>(random() % 30);
    const long late = static_cast<long>(random() % 41);
    long t = std::max(written - late, written / 3600 * 3600);
    const int day = t >= 4 * 3600 ? 1 : 31;
    const long in_day = (t + 20 * 3600) % 86400;
    const unsigned site = static_cast<unsigned>(random() % 60), url = static_cast<unsigned>(random() % 40);
    const int status = random() % 5 == 0 ? 404 : 200;
    char line[300];
    std::snprintf(line, sizeof line,
                  "h%u.example.net - - [%02d/%s/2026:%02ld:%02ld:%02ld +0000] \"GET /d%u/p%u.html HTTP/1.1\" "
                  "%d %u \"http://ref%u.example.org/\" \"Agent/%u\"\n",
                  site, day, day == 31 ? "Mar" : "Apr", in_day / 3600, in_day / 60 % 60, in_day % 60,
                  url % 7, url, status, 100 + static_cast<unsigned>(random() % 5000),
                  static_cast<unsigned>(random() % 9), static_cast<unsigned>(random() % 5));
    text += line;
  }
  return text;
}

// Every output of a run directory to compare: the pages without their time of
// generation, the charts, the history, and the state taken apart (its tables as sets).
std::map<std::string, std::string> outputs_of(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos || name.rfind(".tallyvane", 0) == 0) continue;
    std::string bytes = read_file(dir + "/" + name);
    if (name == "tallyvane.current") {
      const state_sections state = read_state(bytes);
      bytes = state.complete ? "" : "incomplete\n";
      for (const std::string& line : state.fixed) bytes += line;
      for (const auto& table : state.tables)
        for (const std::string& entry_line : table) bytes += entry_line;
    } else if (name.find(".html") != std::string::npos) {
      bytes = driver_e2e::without_page_time(bytes);
      // The index's sum of kilobytes adds each month's kilobytes as the history holds
      // them: a month read back from the history file holds whole kilobytes, one still
      // in memory its exact fraction, so the sum may differ by one in its last digit
      // between one run and several.
      const std::string totals = "Totals</FONT></TH>\n";
      const size_t at = name == "index.html" ? bytes.find(totals) : std::string::npos;
      if (at != std::string::npos) {
        const size_t cell = at + totals.size(), end = bytes.find('\n', cell);
        bytes.replace(cell, end - cell, "(kilobytes)");
      }
      // A restore puts the entries of each table bucket in the reverse order, and the
      // table order decides ties in the top tables: a page's lines compare as a set.
      std::vector<std::string> lines;
      std::istringstream page(bytes);
      for (std::string line; std::getline(page, line);) lines.push_back(line + "\n");
      std::sort(lines.begin(), lines.end());
      bytes.clear();
      for (const std::string& line : lines) bytes += line;
    }
    files[name] = bytes;
  }
  return files;
}

// Starts a run and kills it after a random delay (it may have ended by then).
void killed_run(const std::string& dir, const std::vector<std::string>& args, std::mt19937& random) {
  const pid_t pid = start_program(dir, args);
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::microseconds(random() % 15000));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST(PersistPositions, RandomSequencesEqualOneRunOverAllLines) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::string text = random_lines(random, 2500);
    temp_dir whole, logs, out;
    write_file(whole / "all.log", text);
    ASSERT_EQ(run_in(whole, {"all.log"}).status, 0);

    // The log as the server has written it so far: the pieces rotated away, oldest
    // first (plain or gzip-compressed), and the current log.
    std::vector<std::string> pieces;  // texts, oldest first
    std::vector<bool> packed;
    std::string current;
    size_t written = 0;
    int runs = 0, kills = 0, rotations = 0;
    auto write_logs = [&] {
      for (const auto& entry : std::filesystem::directory_iterator(logs.path))
        std::filesystem::remove(entry.path());
      for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string name = logs / ("access.log." + std::to_string(pieces.size() - i) +
                                         (packed[i] ? ".gz" : ""));
        write_file(name, packed[i] ? compressors::gzip(pieces[i]) : pieces[i]);
      }
      write_file(logs / "access.log", current);
    };
    auto run_args = [&] {
      std::vector<std::string> args{"-p", "-Q", "-o", out.path};
      for (size_t i = 0; i < pieces.size(); ++i)
        args.push_back(logs / ("access.log." + std::to_string(pieces.size() - i) +
                               (packed[i] ? ".gz" : "")));
      args.push_back(logs / "access.log");
      return args;
    };
    while (written < text.size()) {
      // The server writes a slice, which may end inside a line.
      const size_t slice = 1 + random() % (random() % 4 == 0 ? 200 : 60000);
      const size_t take = std::min(slice, text.size() - written);
      current += text.substr(written, take);
      written += take;
      const unsigned event = static_cast<unsigned>(random() % 10);
      if (event < 3 && seed != 1) {
        // Rotation, at a line end (the server finishes its line in the old file):
        // renamed, or copied and truncated; the piece before is compressed.
        const size_t end = text.find('\n', written > 0 ? written - 1 : 0);
        const size_t rest = end == std::string::npos ? text.size() : end + 1;
        current += text.substr(written, rest - written);
        written = rest;
        if (!packed.empty() && random() % 2 == 0) packed.back() = true;
        pieces.push_back(current);
        packed.push_back(false);
        current.clear();
        ++rotations;
      }
      write_logs();
      if (random() % 4 == 0) {
        killed_run(out.path, run_args(), random);
        ++kills;
      }
      const run_result r = run_program(out.path, run_args());
      ASSERT_EQ(r.status, 0) << r.err;
      ASSERT_EQ(r.err, "");
      ++runs;
    }
    EXPECT_GE(runs, 8);
    const std::map<std::string, std::string> expected = outputs_of(whole.path);
    std::map<std::string, std::string> got = outputs_of(out.path);
    ASSERT_EQ(expected.count("usage_0426.html"), 1u);
    for (const auto& [name, bytes] : expected) {
      if (name == "all.log") continue;
      SCOPED_TRACE(name + ", " + std::to_string(runs) + " runs, " + std::to_string(kills) +
                   " killed, " + std::to_string(rotations) + " rotations");
      EXPECT_TRUE(got[name] == bytes) << (name.find(".gif") == std::string::npos ? got[name] + "\n----- expected:\n" + bytes : "");
    }
  }
}

}  // namespace
}  // namespace persist_e2e
