// Whole runs that end before any log line is read: usage, version, a log or an
// output directory that cannot be opened. Both editions, byte for byte.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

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

TEST(DriverCli, UsageAndVersionEndTheRun) {
  for (const edition& e : editions) {
    // Options take effect in order, so the first of -h and -v decides the text; -Q does not
    // silence it, and the missing log is not reported.
    const struct {
      std::vector<std::string> args;
      const std::string* out;
    } cases[] = {
        {{"-h"}, e.usage},
        {{"-d", "-h", "-v"}, e.usage},  // nothing after -h is processed
        {{"-v"}, e.version},
        {{"-V", "-h"}, e.version},
        {{"-Q", "-v", "missing.log"}, e.version},
    };
    for (const auto& c : cases) {
      // With one argument 1 % 1 is 0, so the first is shown twice instead of reading past the end;
      // with two or more it is the second.
      SCOPED_TRACE(std::string(e.name) + " " + c.args[0] + " " + c.args[1 % c.args.size()]);
      run_dir dir;
      const run_result r = dir.run(e.program, c.args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, *c.out);
      EXPECT_EQ(r.err, "");
      // The run must end before it creates any file in its directory.
      EXPECT_TRUE(dir.files().empty());
    }
  }
}

TEST(DriverCli, LogThatCannotBeOpened) {
  for (const edition& e : editions) {
    SCOPED_TRACE(e.name);
    // The banner is the first line of the version text with its line end, expected when neither -q
    // nor -Q is given.
    const std::string banner = e.version->substr(0, e.version->find('\n') + 1);
    const struct {
      std::vector<std::string> args;
      std::string out;
      std::string err;
    } cases[] = {
        {{"-Q", "missing.log"}, "", std::string(e.log_open_error) + " missing.log\n"},
        {{"missing.log"}, banner, std::string(e.log_open_error) + " missing.log\n"},
        // A lone dash names standard input, which opens; the missing log among several
        // is named and none is read.
        {{"-q", "-d", "-", "missing.log"}, "", std::string(e.log_open_error) + " missing.log\n"},
        // The log is looked for before the output directory is entered.
        {{"-q", "-o", "out", "missing.log"}, "", std::string(e.log_open_error) + " missing.log\n"},
    };
    for (const auto& c : cases) {
      run_dir dir;
      // Only the -o row needs the directory, but with it in every row the checks below can be the
      // same.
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

TEST(DriverCli, ConfigurationFileThatCannotBeOpened) {
  for (const edition& e : editions) {
    SCOPED_TRACE(e.name);
    run_dir dir;
    const std::string message = std::string(e.config_error) + " missing.conf\n";
    // Reported at level 1, silent at level 0; the run goes on to the log.
    const run_result shown = dir.run(e.program, {"-q", "-c", "missing.conf", "missing.log"});
    // Both messages are expected in this order, because the option is applied before the log is
    // opened.
    EXPECT_EQ(shown.err, message + e.log_open_error + " missing.log\n");
    const run_result silent = dir.run(e.program, {"-Q", "-c", "missing.conf", "missing.log"});
    EXPECT_EQ(silent.err, std::string(e.log_open_error) + " missing.log\n");
  }
}

}  // namespace
