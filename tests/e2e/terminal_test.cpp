// Whole runs at a pseudo-terminal: the German edition's texts in UTF-8 where the
// terminal's locale is UTF-8 (and as ISO 8859-1 bytes otherwise), and the progress line
// of a read that takes more than two seconds, redrawn and erased at level 2 only.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/driver_run.h"
#include "lang/expected_texts.h"

namespace {

using driver_e2e::run_dir;

struct terminal_run {
  int status = -1;
  std::string seen;  // everything the terminal received, both streams
};

// Runs program with args in dir's work directory, standard input, output and error on
// a new pseudo-terminal, with LANG set to lang (and LC_ALL, LC_CTYPE unset).
terminal_run run_at_terminal(const run_dir& dir, const char* program, const std::vector<std::string>& args,
                             const std::string& lang) {
  std::vector<std::string> words{"tallyvane"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  std::vector<std::string> env_text{"LANG=" + lang, "TERM=dumb"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("LANG=", 0) == 0 || entry.rfind("LC_", 0) == 0 || entry.rfind("TERM=", 0) == 0) continue;
    env_text.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(&e[0]);
  envp.push_back(nullptr);

  terminal_run result;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return result;
  if (pid == 0) {
    if (::chdir(dir.work.c_str()) == 0) ::execve(program, argv.data(), envp.data());
    ::_exit(127);
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) {
      result.seen.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EIO once the program has closed the terminal
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  ::close(master);
  return result;
}

// ISO 8859-1 text in UTF-8, with the terminal's line ends.
std::string as_terminal_utf8(const std::string& latin1) {
  std::string out;
  for (const char ch : latin1) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\r\n";
    } else if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST(Terminal, GermanTextsFollowTheTerminalsCharacterSet) {
  std::string usage = "Syntax: tallyvane [Optionen] [Protokolldatei]\n";
  for (const char* line : expected_help_de) usage += std::string(line) + "\n";
  const std::string why = ": No such file or directory\n";
  const std::string open_error = "Fehler: Kann die Protokolldatei nicht \xf6" "ffnen. missing.log" + why;
  const struct {
    const char* program;
    const char* lang;
    std::vector<std::string> args;
    std::string seen;
  } cases[] = {
      {TALLYVANE_DE, "C.UTF-8", {"--help"}, as_terminal_utf8(usage)},
      {TALLYVANE_DE, "C.UTF-8", {"-q", "missing.log"}, as_terminal_utf8(open_error)},
      {TALLYVANE_DE, "C", {"--help"}, with_crlf(usage)},
      {TALLYVANE_DE, "C", {"-q", "missing.log"}, with_crlf(open_error)},
      // A name in UTF-8 keeps its bytes; the edition's own bytes are converted.
      {TALLYVANE_DE, "C.UTF-8", {"-q", "m\xc3\xbcll.log"},
       as_terminal_utf8("Fehler: Kann die Protokolldatei nicht \xf6" "ffnen. m") + "\xc3\xbc" "ll.log" +
           with_crlf(why)},
      {TALLYVANE_EN, "C.UTF-8", {"-q", "m\xfcll.log"}, "Error: Can't open log file m\xfcll.log" + with_crlf(why)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + c.args.back());
    run_dir dir;
    const terminal_run r = run_at_terminal(dir, c.program, c.args, c.lang);
    EXPECT_EQ(r.seen, c.seen);
  }
}

// A log read through a named pipe whose writer keeps it going for 2.6 seconds.
terminal_run run_slow_read(const char* level) {
  run_dir dir;
  const std::string pipe = dir.path("pipe");
  if (::mkfifo(pipe.c_str(), 0600) != 0) return {};
  std::thread writer([&pipe] {
    const int fd = ::open(pipe.c_str(), O_WRONLY);
    if (fd < 0) return;
    std::string batch;
    for (int i = 0; i < 500; ++i)
      batch += "192.0.2.1 - - [01/Mar/2024:10:00:00 +0000] \"GET /a HTTP/1.1\" 200 10 \"-\" \"A\"\n";
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2600)) {
      if (::write(fd, batch.data(), batch.size()) < 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::close(fd);
  });
  std::vector<std::string> args{"-i", "pipe"};
  if (level[0] != '\0') args.insert(args.begin(), level);
  terminal_run r = run_at_terminal(dir, TALLYVANE_EN, args, "C.UTF-8");
  writer.join();
  return r;
}

TEST(Terminal, ProgressLineOfALongReadAtLevelTwoOnly) {
  const terminal_run shown = run_slow_read("");
  EXPECT_EQ(shown.status, 0);
  const size_t first = shown.seen.find("\rpipe: ");
  ASSERT_NE(first, std::string::npos) << shown.seen;
  EXPECT_NE(shown.seen.find(" lines, ", first), std::string::npos);
  EXPECT_NE(shown.seen.find(" MB, ", first), std::string::npos);
  EXPECT_NE(shown.seen.find(" lines/s", first), std::string::npos);
  // Redrawn (about twice a second), then erased before the next message.
  EXPECT_NE(shown.seen.find("\rpipe: ", first + 1), std::string::npos);
  const size_t last = shown.seen.rfind("\rpipe: ");
  const size_t erased = shown.seen.find("\r", last + 1);
  ASSERT_NE(erased, std::string::npos);
  const size_t blanks_end = shown.seen.find_first_not_of(' ', erased + 1);
  ASSERT_NE(blanks_end, std::string::npos);
  EXPECT_GT(blanks_end, erased + 1);
  const std::string next = "\rGenerating report for";
  EXPECT_EQ(shown.seen.compare(blanks_end, next.size(), next), 0)
      << testing::PrintToString(shown.seen.substr(last));

  const terminal_run quiet = run_slow_read("-q");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.seen, "");
}

}  // namespace
