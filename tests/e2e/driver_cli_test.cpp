// Whole runs that end before any log line is read: usage, version, a log or an
// output directory that cannot be opened. Both editions, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "base/unprivileged.h"
#include "e2e/driver_run.h"
#include "lang/expected_texts.h"

namespace {

using driver_e2e::run_dir;
using driver_e2e::run_result;

// The usage text: its first line, then the edition's help lines.
std::string usage(const char* first, const char* const* help, size_t count) {
  std::string joined = std::string(first) + "\n";
  for (size_t i = 0; i < count; ++i) joined += std::string(help[i]) + "\n";
  return joined;
}

const std::string english_usage =
    usage("Usage: tallyvane [options] [log file]", expected_help_en, std::size(expected_help_en));
const std::string german_usage = usage("Syntax: tallyvane [Optionen] [Protokolldatei]",
                                       expected_help_de, std::size(expected_help_de));

// The second line end leaves a blank line after the notice; both editions print it in English.
const char notice[] = "Copyright 2026 The Tallyvane developers. Free software, no warranty.\n\n";
const std::string english_version = std::string("Tallyvane V1.22-06 ( ) English\n") + notice;
const std::string german_version = std::string("Tallyvane V1.22-06 ( ) German\n") + notice;

struct edition {
  const char* name;
  const char* program;
  const std::string* usage;
  const std::string* version;
  // This and the two texts below are only the start of a message; the tests add a blank, the name
  // and the line end.
  const char* log_open_error;
  const char* dir_error;
  const char* config_error;
};

// The German text is split after \xf6 because the f's that follow are hex digits and would be read
// as part of the escape; the literals join into one string with a single byte there.
const edition editions[] = {
    {"en", TALLYVANE_EN, &english_usage, &english_version, "Error: Can't open log file",
     "Error: Can't change directory to", "Error: Unable to open configuration file"},
    {"de", TALLYVANE_DE, &german_usage, &german_version,
     "Fehler: Kann die Protokolldatei nicht \xf6" "ffnen.",
     "Fehler: Kann nicht in das Verzeichniss wechseln.",
     "Fehler: Kann Konfigurations-Datei nicht lesen."},
};

// -h, -v and -V end the run with status 1, --help and --version with status 0, before
// anything is read: standard input (an empty file here) is not read to its end.
TEST(DriverCli, UsageAndVersionEndTheRun) {
  for (const edition& e : editions) {
    const struct {
      std::vector<std::string> args;
      const std::string* out;
      int status;
    } cases[] = {
        {{"-h"}, e.usage, 1},
        {{"-d", "-h", "-v"}, e.usage, 1},  // nothing after -h is processed
        {{"-v"}, e.version, 1},
        {{"-V", "-h"}, e.version, 1},
        {{"-Q", "-v", "missing.log"}, e.version, 1},
        {{"--help"}, e.usage, 0},
        {{"-q", "--version", "-h"}, e.version, 0},
        {{"-o", "out", "--help", "access.log"}, e.usage, 0},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(e.name) + " " + c.args[0] + " " + c.args[1 % c.args.size()]);
      run_dir dir;
      dir.put("empty", "");
      const run_result r = dir.run(e.program, c.args, "empty");
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out, *c.out);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(dir.files(), std::vector<std::string>{"empty"});
    }
  }
}

TEST(DriverCli, LogThatCannotBeOpened) {
  for (const edition& e : editions) {
    SCOPED_TRACE(e.name);
    const std::string banner = e.version->substr(0, e.version->find('\n') + 1);
    const std::string missing = "No such file or directory\n";
    const struct {
      std::vector<std::string> args;
      std::string out;
      std::string err;
    } cases[] = {
        {{"-Q", "missing.log"}, "", std::string(e.log_open_error) + " missing.log: " + missing},
        {{"missing.log"}, banner, std::string(e.log_open_error) + " missing.log: " + missing},
        // A lone dash names standard input, which opens; the missing log among several
        // is named and none is read.
        {{"-q", "-d", "-", "missing.log"}, "", std::string(e.log_open_error) + " missing.log: " + missing},
        // The log is looked for before the output directory is entered.
        {{"-q", "-o", "out", "missing.log"}, "", std::string(e.log_open_error) + " missing.log: " + missing},
        // A directory is no log.
        {{"-q", "out"}, "", std::string(e.log_open_error) + " out: Is a directory\n"},
    };
    for (const auto& c : cases) {
      run_dir dir;
      std::filesystem::create_directory(dir.path("out"));
      const run_result r = dir.run(e.program, c.args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(dir.files(), std::vector<std::string>{"out"});
      EXPECT_TRUE(dir.files("out").empty());
    }
  }
}

TEST(DriverCli, OutputDirectoryThatCannotBeEntered) {
  for (const edition& e : editions) {
    SCOPED_TRACE(e.name);
    run_dir dir;
    // A log that opens, so the run gets as far as the output directory.
    dir.put("access.log", driver_e2e::data_file("driver_access.log"));
    const run_result quiet = dir.run(e.program, {"-Q", "-o", "nodir", "access.log"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "");
    // -Q silences the banner but not an error that ends the run.
    EXPECT_EQ(quiet.err, std::string(e.dir_error) + " nodir\n");
    // The missing directory must not be created.
    EXPECT_EQ(dir.files(), std::vector<std::string>{"access.log"});
  }
}

// A -c file that cannot be opened ends the run at its place among the options, with
// its message at every level and status 1, before anything is opened or written.
// Also a FIFO, which would hold the open, or a device, which would never end: only a
// regular file is read.
TEST(DriverCli, ConfigurationFileThatCannotBeOpened) {
  for (const edition& e : editions) {
    SCOPED_TRACE(e.name);
    for (const char* name : {"missing.conf", "fifo.conf", "zero.conf"}) {
      const std::string message = std::string(e.config_error) + " " + name + "\n";
      for (const char* level : {"-q", "-Q"}) {
        run_dir dir;
        dir.put("access.log", driver_e2e::data_file("driver_access.log"));
        ASSERT_EQ(::mkfifo(dir.path("fifo.conf").c_str(), 0644), 0);
        ASSERT_EQ(::symlink("/dev/zero", dir.path("zero.conf").c_str()), 0);
        const run_result r = dir.run(e.program, {level, "-c", name, "-h", "access.log"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(dir.files(), (std::vector<std::string>{"access.log", "fifo.conf", "zero.conf"}));
      }
    }
  }
}

// The automatically found file is read only when it exists; one that exists but cannot
// be read is reported at level 1 and the run goes on with the built-in settings.
TEST(DriverCli, UnreadableAutomaticConfigurationLetsTheRunGoOn) {
  test_support::as_unprivileged([] {  // the superuser reads every file
    for (const edition& e : editions) {
      SCOPED_TRACE(e.name);
      run_dir dir;
      dir.put("access.log", driver_e2e::data_file("driver_access.log"));
      dir.put("tallyvane.conf", "OutputDir nodir\n");
      std::filesystem::permissions(dir.path("tallyvane.conf"), std::filesystem::perms::none);
      const run_result r = dir.run(e.program, {"-q", "access.log"});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, std::string(e.config_error) + " tallyvane.conf\n");
      EXPECT_TRUE(dir.has("index.html"));
    }
  });
}

}  // namespace
