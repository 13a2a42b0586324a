// Helpers of the whole-run persistence tests: a generator of one month of combined
// log lines, running the built program in a directory (to completion or in the
// background), and reading the state file as sections whose entries compare as sets.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/temp_dir.h"
#include "base/test_files.h"

namespace persist_e2e {

using test_support::read_file;
using test_support::write_file;

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// A temporary directory, removed with everything in it.
struct temp_dir {
  std::string path;
  temp_dir() {
    path = test_support::make_temp_dir("tv_persist_");
  }
  ~temp_dir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Starts program with args in dir, standard input from /dev/null, standard output
// and error into the given files (or /dev/null). Returns the child's pid.
inline pid_t start_program(const std::string& dir, const std::vector<std::string>& args,
                           const std::string& out_path = "/dev/null",
                           const std::string& err_path = "/dev/null") {
  std::vector<std::string> words{"tallyvane"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(TALLYVANE_EN, argv.data());
    ::_exit(127);
  }
  return pid;
}

// Exit status of a finished child, -1 when it did not exit normally.
inline int wait_program(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct run_result {
  int status;
  std::string out;
  std::string err;
};

// Runs the program to its end in dir; its streams are kept beside dir.
inline run_result run_program(const std::string& dir, const std::vector<std::string>& args) {
  const std::string out = dir + ".stdout", err = dir + ".stderr";
  int status = wait_program(start_program(dir, args, out, err));
  run_result result{status, read_file(out), read_file(err)};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return result;
}

// One month (March 1999) of combined log lines in time order, spread evenly over the
// first `days` days, with names drawn from pools of the given sizes.
struct log_shape {
  int lines;
  int days;
  uint32_t sites;
  uint32_t urls;
  uint32_t referrers;
  uint32_t agents;
};

inline std::vector<std::string> generate_month(const log_shape& shape) {
  std::vector<std::string> lines;
  lines.reserve(shape.lines);
  uint64_t state = 0x9e3779b97f4a7c15ull;
  auto next = [&state](uint32_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state >> 33) % bound);
  };
  const int64_t span = int64_t{shape.days} * 86400;
  static const int statuses[] = {200, 200, 200, 200, 200, 200, 304, 404, 302, 500};
  char line[1024];
  for (int i = 0; i < shape.lines; ++i) {
    int64_t t = span * i / shape.lines;
    int day = static_cast<int>(t / 86400) + 1;
    int hour = static_cast<int>(t / 3600 % 24), min = static_cast<int>(t / 60 % 60),
        sec = static_cast<int>(t % 60);
    uint32_t site = next(shape.sites), url = next(shape.urls);
    char host[64];
    if (site % 4 == 0)
      std::snprintf(host, sizeof host, "10.%u.%u.%u", site >> 16 & 255, site >> 8 & 255,
                    site & 255);
    else
      std::snprintf(host, sizeof host, "h%u.n%u.example.%s", site, site % 97,
                    site % 3 == 0 ? "de" : "com");
    int status = statuses[next(10)];
    char referrer[128];
    if (next(3) == 0)
      std::snprintf(referrer, sizeof referrer, "-");
    else
      std::snprintf(referrer, sizeof referrer, "http://www.ref%u.example.org/page%u.html",
                    next(shape.referrers), next(7));
    std::snprintf(line, sizeof line,
                  "%s - - [%02d/Mar/1999:%02d:%02d:%02d -0000] \"GET /d%u/p%u.html HTTP/1.0\" "
                  "%d %u \"%s\" \"Mozilla/4.0 (compatible; MSIE 4.%u; Windows 98)\"\n",
                  host, day, hour, min, sec, url % 50, url, status,
                  status == 304 ? 0u : 200 + next(50000), referrer, next(shape.agents));
    lines.push_back(line);
  }
  return lines;
}

// Index of the first line at or after `from` whose hour differs from the line before.
inline size_t next_hour_start(const std::vector<std::string>& lines, size_t from) {
  auto hour_of = [](const std::string& line) { return line.substr(line.find('[') + 1, 14); };
  for (size_t i = std::max<size_t>(from, 1); i < lines.size(); ++i)
    if (hour_of(lines[i]) != hour_of(lines[i - 1])) return i;
  return lines.size();
}

inline std::string join(const std::vector<std::string>& lines, size_t begin, size_t end) {
  std::string text;
  for (size_t i = begin; i < end; ++i) text += lines[i];
  return text;
}

// A state file taken apart: the 99 fixed lines, then the entries of each section as
// a sorted list (a restore reverses the order within a bucket, so only the set of
// entries is fixed), and the lines of the positions section. `complete` says the file
// had every head and end line.
struct state_sections {
  std::vector<std::string> fixed;
  std::vector<std::vector<std::string>> tables;
  std::vector<std::string> positions;
  // With Visits: the head, month and day lines of the visits section, its visitor lines
  // (sorted) and the entry pages (sorted).
  std::vector<std::string> visit_counts;
  std::vector<std::string> visitors;
  std::vector<std::string> entry_pages;
  // With MissingPages: the entries (sorted) of the missing pages, their referrers and
  // the failing pages.
  std::vector<std::vector<std::string>> missing;
  bool complete = false;
};

inline state_sections read_state(const std::string& text) {
  state_sections state;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) return state;  // cut inside a line
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  if (lines.size() < 99) return state;
  state.fixed.assign(lines.begin(), lines.begin() + 99);
  struct section {
    const char* head;
    const char* end;
    int lines_per_entry;
  } sections[] = {
      {"# -sites- (monthly)\n", "# End Of Table - sites (monthly)\n", 1},
      {"# -sites- (daily)\n", "# End Of Table - sites (daily)\n", 1},
      {"# -urls- \n", "# End Of Table - urls\n", 2},
      {"# -referrers- \n", "# End Of Table - referrers\n", 2},
      {"# -agents- \n", "# End Of Table - agents\n", 2},
  };
  size_t at = 99;
  for (const section& s : sections) {
    if (at >= lines.size() || lines[at] != s.head) return state;
    ++at;
    std::vector<std::string> entries;
    while (at < lines.size() && lines[at] != s.end) {
      std::string entry = lines[at++];
      if (s.lines_per_entry == 2) {
        if (at >= lines.size()) return state;
        entry += lines[at++];
      }
      entries.push_back(entry);
    }
    if (at >= lines.size()) return state;
    ++at;
    std::sort(entries.begin(), entries.end());
    state.tables.push_back(entries);
  }
  // The positions of the logs read, which name the files by their first bytes.
  if (at < lines.size() && lines[at].rfind("# -positions- ", 0) == 0) {
    while (at < lines.size() && lines[at] != "# End Of Table - positions\n") state.positions.push_back(lines[at++]);
    if (at == lines.size()) return state;
    ++at;
  }
  if (at < lines.size() && lines[at].rfind("# -visits- ", 0) == 0) {
    if (lines.size() - at < 33) return state;
    state.visit_counts.assign(lines.begin() + at, lines.begin() + at + 33);
    at += 33;
    while (at < lines.size() && lines[at] != "# End Of Table - visits\n")
      state.visitors.push_back(lines[at++]);
    if (at + 1 >= lines.size() || lines[at + 1] != "# -entry pages- \n") return state;
    at += 2;
    while (at + 1 < lines.size() && lines[at] != "# End Of Table - entry pages\n") {
      state.entry_pages.push_back(lines[at] + lines[at + 1]);
      at += 2;
    }
    if (at >= lines.size()) return state;
    ++at;
    std::sort(state.visitors.begin(), state.visitors.end());
    std::sort(state.entry_pages.begin(), state.entry_pages.end());
  }
  const char* missing_sections[][2] = {
      {"# -missing pages- \n", "# End Of Table - missing pages\n"},
      {"# -missing referrers- \n", "# End Of Table - missing referrers\n"},
      {"# -failing pages- \n", "# End Of Table - failing pages\n"}};
  if (at < lines.size() && lines[at] == missing_sections[0][0]) {
    for (const auto& section : missing_sections) {
      if (at >= lines.size() || lines[at] != section[0]) return state;
      ++at;
      std::vector<std::string> entries;
      while (at + 1 < lines.size() && lines[at] != section[1]) {
        entries.push_back(lines[at] + lines[at + 1]);
        at += 2;
      }
      if (at >= lines.size()) return state;
      ++at;
      std::sort(entries.begin(), entries.end());
      state.missing.push_back(entries);
    }
  }
  state.complete = at == lines.size();
  return state;
}

// Files in dir whose names begin with prefix.
inline std::vector<std::string> files_with_prefix(const std::string& dir,
                                                  const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace persist_e2e
