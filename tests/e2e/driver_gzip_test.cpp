// Compressed logs: read like the plain log from a file or standard input, members
// concatenated, zero padding after the last; a damaged stream ends the run with
// status 1 and writes nothing of the end of the run (no pages, no history, no state).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/driver_run.h"

namespace {

using driver_e2e::data_file;
using driver_e2e::without_elapsed;
using driver_e2e::run_dir;
using driver_e2e::run_result;


run_result run_log(run_dir& dir, const std::string& log_bytes, bool from_stdin) {
  dir.put("access.log", log_bytes);
  std::vector<std::string> args{"-q", "-T", "-p"};
  if (!from_stdin) args.push_back("access.log");
  return dir.run(TALLYVANE_EN, args, from_stdin ? "access.log" : "");
}

TEST(DriverGzip, ReadsLikeThePlainLog) {
  const std::string plain = data_file("driver_access.log");
  const std::string packed = data_file("driver_access.log.gz");
  ASSERT_EQ(packed.substr(0, 2), "\x1f\x8b");
  const struct {
    const char* name;
    std::string plain_log;
    std::string packed_log;
  } cases[] = {
      {"one member", plain, packed},
      // The second copy is older than the first one's last hour: ignored records.
      {"two members", plain + plain, packed + packed},
      // Zero bytes after the last member, as some copy and backup tools leave them.
      {"zero padding", plain, packed + std::string(4096, '\0')},
  };
  for (const auto& c : cases) {
    for (bool from_stdin : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (from_stdin ? ", standard input" : ", file"));
      run_dir plain_dir;
      run_dir packed_dir;
      const run_result expected = run_log(plain_dir, c.plain_log, from_stdin);
      const run_result got = run_log(packed_dir, c.packed_log, from_stdin);
      EXPECT_EQ(got.status, 0);
      EXPECT_EQ(got.err, expected.err);
      EXPECT_EQ(without_elapsed(got.out), without_elapsed(expected.out));
      EXPECT_EQ(packed_dir.files(), plain_dir.files());
      EXPECT_EQ(packed_dir.get("tallyvane.hist"), plain_dir.get("tallyvane.hist"));
      EXPECT_EQ(packed_dir.get("tallyvane.current"), plain_dir.get("tallyvane.current"));
    }
  }
}

TEST(DriverGzip, DamagedLogWritesNothing) {
  const std::string packed = data_file("driver_access.log.gz");
  std::string flipped = packed;
  flipped[packed.size() / 2] = static_cast<char>(flipped[packed.size() / 2] ^ 0x55);
  const struct {
    const char* name;
    const char* program;
    std::string bytes;
    bool from_stdin;
    std::string err;
  } cases[] = {
      {"cut short", TALLYVANE_EN, packed.substr(0, packed.size() - 6), false,
       "Error: Damaged compressed log file access.log\n"},
      {"damaged data", TALLYVANE_EN, flipped, false,
       "Error: Damaged compressed log file access.log\n"},
      {"a byte after zero padding", TALLYVANE_EN, packed + std::string(100, '\0') + "x", false,
       "Error: Damaged compressed log file access.log\n"},
      {"standard input", TALLYVANE_EN, packed.substr(0, packed.size() - 6), true,
       "Error: Damaged compressed log file STDIN\n"},
      {"German", TALLYVANE_DE, packed.substr(0, packed.size() - 6), false,
       "Fehler: Komprimierte Protokolldatei besch\xe4" "digt. access.log\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_dir dir;
    dir.put("access.log", c.bytes);
    // Shown even at level 0.
    std::vector<std::string> args{"-Q", "-T", "-p"};
    if (!c.from_stdin) args.push_back("access.log");
    const run_result r = dir.run(c.program, args, c.from_stdin ? "access.log" : "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"access.log"}));
  }
}

}  // namespace
