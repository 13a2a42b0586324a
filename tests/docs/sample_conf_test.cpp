// The sample configuration and the manual pages against the programs: the sample as
// shipped changes nothing, its setting lines parse and show the real defaults once
// uncommented, and every keyword of the reader's table and every option letter is
// documented in the sample and in both manual pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/driver_run.h"
#include "summary/mmdb_writer.h"

namespace {

using driver_e2e::data_file;
using driver_e2e::read_file;
using driver_e2e::run_dir;
using driver_e2e::run_result;

const std::string source_dir = TALLYVANE_SOURCE_DIR;
const std::string sample_path = source_dir + "/etc/tallyvane.conf.sample";

// Elapsed time and rate of the summary line.
std::string without_time(const std::string& out) {
  return std::regex_replace(out, std::regex(" [0-9]+\\.[0-9][0-9] [A-Za-z]+(, [0-9]+/sec)?\n"), " T\n");
}

// The generation time texts of a page ("22-Dec-2026 04:10 UTC").
std::string without_page_time(const std::string& page) {
  return std::regex_replace(page, std::regex("[0-9]{2}-[A-Z][a-z]{2}-[0-9]{4} [0-9]{2}:[0-9]{2} [^ <*]+"),
                            "TIME");
}

// Lines of the sample that hold a setting behind the comment sign ("#TopSites 30").
bool is_setting_line(const std::string& line) {
  return line.size() > 1 && line[0] == '#' && std::isalpha(static_cast<unsigned char>(line[1]));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The keywords of the configuration reader's table, taken from its source; with
// lists_only, those that add to a list.
std::set<std::string> table_keywords(bool lists_only = false) {
  const std::string source = read_file(source_dir + "/src/driver/config.cpp");
  const std::regex keyword(lists_only ? "entry\\(\"([A-Za-z0-9]+)\", (?:kind::[a-z_]+, )?&[a-z_]+_list\\)"
                                      : "(?:entry|special)\\(\"([A-Za-z0-9]+)\"");
  std::set<std::string> keywords;
  for (std::sregex_iterator it(source.begin(), source.end(), keyword), end; it != end; ++it)
    if ((*it)[1] != "Undefined") keywords.insert((*it)[1]);
  return keywords;
}

std::string keyword_of(const std::string& setting_line) {
  size_t end = 1;
  while (end < setting_line.size() && std::isalnum(static_cast<unsigned char>(setting_line[end]))) ++end;
  return setting_line.substr(1, end - 1);
}

// Settings whose sample value names a file of the installed system; the examples
// take a file of the run's directory in its place.
const char* const file_example_keyword = "GeoIPDatabase";
const char* const file_example_name = "country.mmdb";

// The sample with the comment sign taken off its setting lines, all of them or only
// those of single-valued settings (the list lines and the file names are examples,
// not defaults).
std::string uncommented_sample(bool with_lists) {
  const std::set<std::string> lists = table_keywords(true);
  std::string text;
  for (const std::string& line : lines_of(read_file(sample_path))) {
    const bool file_example = is_setting_line(line) && keyword_of(line) == file_example_keyword;
    const bool take = is_setting_line(line) && (with_lists || (lists.count(keyword_of(line)) == 0 && !file_example));
    if (take && file_example)
      text += std::string(file_example_keyword) + " " + file_example_name + "\n";
    else
      text += (take ? line.substr(1) : line) + "\n";
  }
  return text;
}

// Runs the program over the same small log once plainly and once with the extra
// configuration file conf (a path, or a name of a file written into the run's
// directory), and expects the same messages and the same output files, the pages
// compared without their generation times.
void expect_same_run(const char* program, const std::vector<std::string>& args,
                     const std::string& conf, const std::string& conf_text = "") {
  run_dir plain;
  run_dir configured;
  plain.put("access.log", data_file("driver_access.log"));
  configured.put("access.log", data_file("driver_access.log"));
  if (!conf_text.empty()) configured.put(conf, conf_text);

  std::vector<std::string> plain_args = args;
  plain_args.push_back("access.log");
  std::vector<std::string> configured_args{"-c", conf};
  configured_args.insert(configured_args.end(), plain_args.begin(), plain_args.end());
  const run_result expected = plain.run(program, plain_args);
  const run_result got = configured.run(program, configured_args);

  ASSERT_EQ(expected.status, 0);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(without_time(got.out), without_time(expected.out));
  EXPECT_EQ(got.err, expected.err);
  std::vector<std::string> files = configured.files();
  if (!conf_text.empty()) files.erase(std::find(files.begin(), files.end(), conf));
  ASSERT_EQ(files, plain.files());
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    EXPECT_EQ(without_page_time(configured.get(name)), without_page_time(plain.get(name)));
  }
}

TEST(SampleConfig, AsShippedChangesNothing) {
  for (const char* program : {TALLYVANE_EN, TALLYVANE_DE}) {
    SCOPED_TRACE(program);
    expect_same_run(program, {"-p"}, sample_path);
  }
}

// OutputDir and LogFile show examples; the command line overrides them here.
TEST(SampleConfig, UncommentedSettingsShowTheDefaults) {
  expect_same_run(TALLYVANE_EN, {"-p", "-o", "."}, "defaults.conf", uncommented_sample(false));
}

// With the list examples too, every line is a known keyword and every value is taken
// without a warning. The VirtualHost example needs a format with the virtual host, so
// the log is read in the vhost_combined layout.
TEST(SampleConfig, UncommentedExamplesAreValid) {
  run_dir dir;
  std::string log;
  for (const std::string& line : lines_of(data_file("driver_access.log")))
    log += "www.example.com:80 " + line + "\n";
  dir.put("access.log", log);
  dir.put("examples.conf", uncommented_sample(true) + "LogFormat vhost_combined\n");
  mmdb_writer::database db;
  db.insert_v4(0xC0000200u, 24, mmdb_writer::country_record("DE"));
  dir.put(file_example_name, db.build());
  const run_result r = dir.run(TALLYVANE_EN, {"-c", "examples.conf", "-q", "-o", ".", "access.log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(SampleConfig, DocumentsEveryKeywordAndOption) {
  const std::set<std::string> keywords = table_keywords();
  ASSERT_FALSE(keywords.empty());

  std::set<std::string> in_sample;
  for (const std::string& line : lines_of(read_file(sample_path)))
    if (is_setting_line(line)) in_sample.insert(keyword_of(line));
  EXPECT_EQ(in_sample, keywords);

  const std::string options_source = read_file(source_dir + "/src/driver/options.cpp");
  std::smatch option_string;
  ASSERT_TRUE(std::regex_search(options_source, option_string,
                                std::regex("option_string\\[\\] = \"([^\"]+)\"")));

  for (const char* page : {"/man/tallyvane.1", "/man/tallyvane-de.1"}) {
    SCOPED_TRACE(page);
    const std::string text = read_file(source_dir + page);
    ASSERT_FALSE(text.empty());
    for (const std::string& keyword : keywords)
      EXPECT_TRUE(std::regex_search(text, std::regex("\\b" + keyword + "\\b"))) << keyword;
    for (char letter : option_string[1].str()) {
      if (letter == ':') continue;
      // Options are written \-x in the page source, not followed by another letter.
      EXPECT_TRUE(std::regex_search(text, std::regex(std::string("\\\\-") + letter + "(?![A-Za-z0-9])")))
          << "-" << letter;
    }
  }
}

}  // namespace
