// The format guess over the start of a log: which preset it names, when it names none,
// and that it reads only regular files (a pipe keeps its lines for the run).
#include "intake/format_guess.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/temp_dir.h"
#include "base/test_files.h"
#include "intake/compressors.h"

namespace {

const char combined_line[] =
    "192.0.2.10 - - [01/Mar/2024:10:15:00 +0000] \"GET /index.html HTTP/1.1\" 200 1043 "
    "\"http://www.example.com/start\" \"Mozilla/5.0 (X11; Linux x86_64)\"\n";
const char common_line[] = "192.0.2.11 - - [01/Mar/2024:10:15:01 +0000] \"GET /a HTTP/1.1\" 200 10\n";

std::string times(int n, const std::string& line) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line;
  return out;
}

struct guess_dir {
  std::string root = test_support::make_temp_dir("tv_guess_");
  ~guess_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::string put(const std::string& bytes) const {
    const std::string path = root + "/access.log";
    test_support::write_file(path, bytes);
    return path;
  }
};

TEST(FormatGuess, NamesThePresetThatReadsMostOfTheFirstLines) {
  const std::string vhost_combined = "www.example.com:443 " + std::string(combined_line);
  const std::string vhost_common = "shop.example.net " + std::string(common_line);
  const struct {
    const char* name;
    std::string log;
    const char* preset;  // nullptr: none
  } cases[] = {
      {"vhost_combined", times(5, vhost_combined), "vhost_combined"},
      {"vhost_common", times(5, vhost_common), "vhost_common"},
      {"one line", vhost_combined, "vhost_combined"},
      {"the built-in layouts", times(3, combined_line) + times(3, common_line), nullptr},
      {"half of the lines only", times(3, vhost_combined) + times(3, combined_line), nullptr},
      {"most of them", times(4, vhost_combined) + times(3, combined_line), "vhost_combined"},
      // Only the first lines count: later ones of another layout change nothing.
      {"beyond the first lines", times(format_guess_lines, combined_line) + times(200, vhost_combined),
       nullptr},
      {"nothing readable", "not a log line\nnor this one\n", nullptr},
      {"empty", "", nullptr},
      {"compressed", compressors::gzip(times(5, vhost_combined)), "vhost_combined"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    guess_dir dir;
    const char* got = guess_log_preset(dir.put(c.log).c_str());
    if (c.preset == nullptr)
      EXPECT_EQ(got, nullptr) << got;
    else
      EXPECT_STREQ(got, c.preset);
  }
}

TEST(FormatGuess, ReadsOnlyRegularFiles) {
  EXPECT_EQ(guess_log_preset(nullptr), nullptr);  // standard input
  guess_dir dir;
  EXPECT_EQ(guess_log_preset((dir.root + "/missing.log").c_str()), nullptr);
  EXPECT_EQ(guess_log_preset(dir.root.c_str()), nullptr);

  // A named pipe: the guess does not open it, so a writer finds no reader.
  const std::string fifo = dir.root + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(guess_log_preset(fifo.c_str()), nullptr);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_EQ(writer, -1);
  if (writer >= 0) ::close(writer);
}

}  // namespace
