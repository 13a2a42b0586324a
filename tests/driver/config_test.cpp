// The configuration reader: line syntax, value types, special keywords, warnings and
// hostile input (long lines, long fields, binary bytes).
#include "driver/config.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "base/settings.h"
#include "driver/settings_guard.h"
#include "lang/catalogue.h"
#include "base/nlist.h"

namespace {

// Writes configuration text to a temporary file, has read_config read it, and compares the
// process-wide settings and the captured output with what is expected. read_text makes that round
// trip and hands back both output streams, while the settings are looked at directly as globals.
// The fixture saves the scalar settings when a test starts and puts them back at its end. Lists
// are not put back, so tests note a list's length before reading and look past it, or free the
// list afterwards. The last tests call save_string and read_int without a file.
struct config_run {
  std::string out;
  std::string err;
};

// Reads text as a configuration file; the file's path in the output reads "PATH".
config_run read_text(const std::string& text) {
  // The object lives until the function returns, so the file exists while read_config runs. It is
  // written in binary mode and by length, so CRLF ends and zero bytes reach the reader unchanged.
  temp_file file(text, "test.conf");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  read_config(file.path.c_str());
  config_run run;
  run.out = testing::internal::GetCapturedStdout();
  run.err = testing::internal::GetCapturedStderr();
  // Each file gets a new directory, so the path must be replaced before messages can be compared
  // with constants. The search restarts after each replacement and ends because "PATH" does not
  // contain the longer path. The loop variable hides the parameter text.
  for (std::string* text : {&run.out, &run.err})
    for (size_t at; (at = text->find(file.path)) != std::string::npos;)
      text->replace(at, file.path.size(), "PATH");
  return run;
}

struct config_case {
  const char* name;
  std::string text;
  std::function<void()> check;
};

class ConfigTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so the settings are saved before SetUp
  // changes them and restored when the object is destroyed.
  settings_guard guard;
  // Runs before each test and again before each case of ValuesFollowTheirType. Incremental starts
  // at 0 so that "yes" is seen to set it, GroupShading at 1 so that "no" is seen to clear it.
  // LogFormat and msg_title are not reset here.
  void SetUp() override {
    verbosity = 2;
    HostName = nullptr;
    OutputDir = nullptr;
    TopSites = 30;
    Incremental = 0;
    IgnoreHist = 0;
    use_local_time = 1;
    GroupShading = 1;
  }
};

TEST_F(ConfigTest, ValuesFollowTheirType) {
  const std::string long_host = "HostName " + std::string(200, 'h') + "\n";
  const std::string long_format = "LogFormat %h %l %u %t \"%r\"" + std::string(300, 'x') + " \t\n";
  // "TopSites=20" still finds its keyword, but the value is then "=20", which reads as 0 because
  // no digit comes first. Switches heed the case of their word, and not all in the same way:
  // Incremental takes "yes" but not "Yes" as 1, while IgnoreHist takes "No" as 1 and "no" as 0.
  const config_case cases[] = {
      {"number", "TopSites 20\n", [] { EXPECT_EQ(TopSites, 20); }},
      {"equals sign belongs to the value", "TopSites=20\n", [] { EXPECT_EQ(TopSites, 0); }},
      {"negative number", "TopSites -5\n", [] { EXPECT_EQ(TopSites, -5); }},
      {"huge number is clamped", "TopSites 99999999999\n", [] { EXPECT_EQ(TopSites, INT_MAX); }},
      {"tab after keyword, CRLF end", "TopSites\t7\r\n", [] { EXPECT_EQ(TopSites, 7); }},
      {"yes-only-if-y: yes", "Incremental yes\n", [] { EXPECT_EQ(Incremental, 1); }},
      {"yes-only-if-y: Yes", "Incremental Yes\n", [] { EXPECT_EQ(Incremental, 0); }},
      {"yes-only-if-y switches a default off", "GroupShading no\n", [] { EXPECT_EQ(GroupShading, 0); }},
      {"yes-unless-n: No", "IgnoreHist No\n", [] { EXPECT_EQ(IgnoreHist, 1); }},
      {"yes-unless-n: no", "IgnoreHist no\n", [] { EXPECT_EQ(IgnoreHist, 0); }},
      {"Quiet yes", "Quiet yes\n", [] { EXPECT_EQ(verbosity, 1); }},
      {"Quiet no after yes", "Quiet yes\nQuiet no\n", [] { EXPECT_EQ(verbosity, 2); }},
      {"ReallyQuiet no keeps an earlier yes", "ReallyQuiet yes\nReallyQuiet no\n",
       [] { EXPECT_EQ(verbosity, 0); }},
      {"GMTTime yes", "GMTTime yes\n", [] { EXPECT_EQ(use_local_time, 0); }},
      {"GMTTime no", "GMTTime yes\nGMTTime no\n", [] { EXPECT_EQ(use_local_time, 1); }},
      {"keyword without value", "HostName\n", [] { EXPECT_EQ(HostName, nullptr); }},
      {"keyword with blanks only", "HostName   \n", [] { EXPECT_EQ(HostName, nullptr); }},
      {"leading blank", " HostName www\n", [] { EXPECT_EQ(HostName, nullptr); }},
      {"comment and empty line", "# HostName www\n\nTopSites 4\n", [] {
         EXPECT_EQ(HostName, nullptr);
         EXPECT_EQ(TopSites, 4);
       }},
      {"number sign is part of the value", "HostName www  # main  \n",
       [] { EXPECT_STREQ(HostName, "www  # main"); }},
      {"later value wins", "HostName a\nHostName b\n", [] { EXPECT_STREQ(HostName, "b"); }},
      {"last line without end of line", "TopSites 3", [] { EXPECT_EQ(TopSites, 3); }},
      {"long value cut to 131 characters", long_host,
       [] { EXPECT_EQ(std::string(HostName), std::string(131, 'h')); }},
      {"a format string is kept whole, without its end blanks", long_format,
       [] { EXPECT_EQ(std::string(LogFormat), "%h %l %u %t \"%r\"" + std::string(300, 'x')); }},
      {"ReportTitle replaces the title", "ReportTitle Stats of\n",
       [] { EXPECT_STREQ(msg_title, "Stats of"); }},
  };
  for (const config_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous case, as all cases share one test object; otherwise a verbosity lowered
    // by a Quiet case would carry over into the next ones.
    SetUp();
    const config_run run = read_text(c.text);
    c.check();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(ConfigTest, EveryKeywordReachesItsSetting) {
  struct list_expectation {
    nlist** list;
    size_t before;
    const char* name;
  };
  list_expectation lists[] = {
      {&hide_site_list, 0, "hs"},     {&hide_url_list, 0, "hu"},     {&hide_ref_list, 0, "hr"},
      {&hide_agent_list, 0, "ha"},    {&index_alias_list, 0, "ia"},  {&html_head_list, 0, "hh"},
      {&html_post_list, 0, "hp"},     {&html_tail_list, 0, "ht"},    {&ignore_site_list, 0, "is"},
      {&ignore_url_list, 0, "iu"},    {&ignore_ref_list, 0, "ir"},   {&ignore_agent_list, 0, "ig"},
      {&group_url_list, 0, "gu"},     {&group_site_list, 0, "gs"},   {&group_ref_list, 0, "gr"},
      {&group_agent_list, 0, "ga"},   {&html_pre_list, 0, "pr"},     {&html_body_list, 0, "bo"},
      {&html_end_list, 0, "en"},      {&include_site_list, 0, "cs"}, {&include_url_list, 0, "cu"},
      {&include_ref_list, 0, "cr"},   {&include_agent_list, 0, "ca"},  {&virtual_host_list, 0, "vh"},
  };
  // Must run before the file is read: the lists are process-wide and may already hold entries, and
  // the length taken here marks where this test's own entries begin.
  for (list_expectation& l : lists) l.before = list_length(*l.list);

  const std::string text =
      "OutputDir out\nLogFile access.log\nReportTitle Title\nHostName host\n"
      "IgnoreHist yes\nQuiet yes\nTimeMe yes\nDebug yes\nHourlyGraph no\nHourlyStats no\n"
      "TopSites 11\nTopURLs 12\nTopReferrers 13\nTopAgents 14\nTopCountries 15\n"
      "HideSite hs\nHideURL hu\nHideReferrer hr\nHideAgent ha\nIndexAlias ia\n"
      "HTMLHead hh\nHTMLPost hp\nHTMLTail ht\nMangleAgents 3\n"
      "IgnoreSite is\nIgnoreURL iu\nIgnoreReferrer ir\nIgnoreAgent ig\n"
      "GMTTime yes\nGroupURL gu\nGroupSite gs\nGroupReferrer gr\nGroupAgent ga\n"
      "GroupShading no\nGroupHighlight no\nIncremental yes\nIncrementalName state\n"
      "HistoryName hist\nHTMLExtension htm\nHTMLPre pr\nHTMLBody bo\nHTMLEnd en\n"
      "UseHTTPS yes\nIncludeSite cs\nIncludeURL cu\nIncludeReferrer cr\nIncludeAgent ca\n"
      "GeoIPDatabase country.mmdb\nLogFormat vhost_combined\nVirtualHost vh\n"
      "OutputFormats json\nExportAll yes\nReallyQuiet yes\n";
  const config_run run = read_text(text);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");

  EXPECT_STREQ(OutputDir, "out");
  EXPECT_STREQ(LogFile, "access.log");
  EXPECT_STREQ(msg_title, "Title");
  EXPECT_STREQ(HostName, "host");
  EXPECT_STREQ(IncrementalName, "state");
  EXPECT_STREQ(HistoryName, "hist");
  EXPECT_STREQ(HTMLExtension, "htm");
  EXPECT_STREQ(GeoIPDatabase, "country.mmdb");
  EXPECT_STREQ(LogFormat, "vhost_combined");
  EXPECT_EQ(IgnoreHist, 1);
  EXPECT_EQ(TimeMe, 1);
  EXPECT_EQ(Debug, 1);
  EXPECT_EQ(HourlyGraph, 0);
  EXPECT_EQ(HourlyStats, 0);
  EXPECT_EQ(TopSites, 11);
  EXPECT_EQ(TopURLs, 12);
  EXPECT_EQ(TopReferrers, 13);
  EXPECT_EQ(TopAgents, 14);
  EXPECT_EQ(TopCountries, 15);
  EXPECT_EQ(MangleAgents, 3);
  EXPECT_EQ(use_local_time, 0);
  EXPECT_EQ(GroupShading, 0);
  EXPECT_EQ(GroupHighlight, 0);
  EXPECT_EQ(Incremental, 1);
  EXPECT_EQ(UseHTTPS, 1);
  EXPECT_EQ(OutputFormats, output_json);
  EXPECT_EQ(ExportAll, 1);
  // "Quiet yes" alone would leave 1; the later "ReallyQuiet yes" takes the level down to 0.
  EXPECT_EQ(verbosity, 0);
  for (const list_expectation& l : lists) {
    SCOPED_TRACE(l.name);
    // The whole remainder is compared, so an entry put in the wrong list fails twice: as a surplus
    // name there and as a missing one where it belongs. Each list has its own value to make this
    // visible.
    EXPECT_EQ(list_names(*l.list, l.before), std::vector<std::string>{l.name});
  }
  nlist_free(&virtual_host_list);  // a VirtualHost rule filters every later record
}

// OutputFormats takes its words parted by blanks or commas; an unknown word is named
// and left out, and a line without a known word leaves the setting as it was.
TEST_F(ConfigTest, OutputFormatsTakesItsWordsAndNamesTheUnknownOnes) {
  struct Case {
    const char* line;
    int formats;
    const char* err;
  };
  const Case cases[] = {
      {"OutputFormats html json csv\n", output_html | output_json | output_csv, ""},
      {"OutputFormats csv,json\n", output_json | output_csv, ""},
      {"OutputFormats  json ,, csv\t\n", output_json | output_csv, ""},
      {"OutputFormats json\nOutputFormats html\n", output_html, ""},
      {"OutputFormats json xml Html\n", output_json,
       "Warning: Unknown output format 'xml' (PATH)\nWarning: Unknown output format 'Html' (PATH)\n"},
      {"OutputFormats pdf\n", output_csv, "Warning: Unknown output format 'pdf' (PATH)\n"},
      {"OutputFormats ,\n", output_csv, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Starting from csv tells a kept setting from a replaced one: "pdf" must leave csv in place,
    // while "json" must drop it.
    OutputFormats = output_csv;
    const config_run run = read_text(c.line);
    EXPECT_EQ(OutputFormats, c.formats);
    // These warnings go to standard error, whereas those for unknown keywords go to standard
    // output.
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(ConfigTest, VirtualHostPatternsAreKeptInSmallLetters) {
  read_text("VirtualHost WWW.Example.COM\nVirtualHost *.SHOP-2.example.Net\n");
  // Nothing is skipped, so the list has to be empty when the test starts. Tests that read a
  // VirtualHost line therefore free the list at their end.
  EXPECT_EQ(list_names(virtual_host_list, 0),
            (std::vector<std::string>{"www.example.com", "*.shop-2.example.net"}));
  nlist_free(&virtual_host_list);
}

TEST_F(ConfigTest, UnknownKeywordsAreReportedOnStandardOutputAtEveryLevel) {
  const std::string long_keyword(40, 'K');
  // Level 0 silences the message about a missing file but not this one, so both levels must give
  // the same output.
  for (int level : {2, 0}) {
    SCOPED_TRACE(level);
    verbosity = level;
    const config_run run =
        read_text("topsites 5\nUndefined x\n" + long_keyword + " value\nTopSites 6\n");
    EXPECT_EQ(run.out, "Warning: Invalid keyword 'topsites' (PATH)\n"
                       "Warning: Invalid keyword 'Undefined' (PATH)\n"
                       "Warning: Invalid keyword '" + std::string(31, 'K') + "' (PATH)\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(TopSites, 6);
  }
}

TEST_F(ConfigTest, MissingFileIsReportedAtLevelOne) {
  for (int level : {2, 1, 0}) {
    SCOPED_TRACE(level);
    verbosity = level;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    read_config("/nonexistent/tallyvane.conf");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Levels 2 and 1 give the message, level 0 gives none. read_config returns each time, so a
    // missing file does not end the process.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              level == 0 ? "" : "Error: Unable to open configuration file /nonexistent/tallyvane.conf\n");
  }
}

TEST_F(ConfigTest, ListKeywordsAppendAcrossFiles) {
  const size_t sites_before = list_length(hide_site_list);
  const size_t aliases_before = list_length(index_alias_list);
  read_text("HideSite *.example.com\nIndexAlias default.htm\nHideSite proxy\n");
  read_text("HideSite localhost\n");
  EXPECT_EQ(list_names(hide_site_list, sites_before),
            (std::vector<std::string>{"*.example.com", "proxy", "localhost"}));
  EXPECT_EQ(list_names(index_alias_list, aliases_before), std::vector<std::string>{"default.htm"});
}

TEST_F(ConfigTest, OverlongLineContinuesAsALineOfItsOwn) {
  // 4095 characters fill one read; the rest of the line is then read as a new line.
  std::string line = "HostName " + std::string(4095 - 9, 'a');
  // "HostName " takes 9 characters and the letters 4086, so this text starts right where the
  // second read begins. With one letter fewer, the T would fall into the first read and the second
  // would start with "opSites".
  line += "TopSites 7\n";
  const config_run run = read_text(line);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(std::string(HostName), std::string(131, 'a'));
  EXPECT_EQ(TopSites, 7);
}

TEST_F(ConfigTest, BinaryBytesNeverEndTheRun) {
  std::string text("\x01\xff\x80TopSites 9\n", 14);
  // The length is spelled out because a string built from a plain literal stops at the first zero
  // byte. Keyword and blank take 9 bytes, then a, the zero byte, b and the line end make 13.
  text += std::string("HostName a\0b\n", 13);
  text += std::string("\0TopURLs 5\n", 11);
  text += "TopSites 8\xfe\xff\n";
  text += std::string(10000, '\xff');  // a long binary tail without end of line
  const config_run run = read_text(text);
  EXPECT_STREQ(HostName, "a");
  EXPECT_EQ(TopSites, 8);
  // Damaged lines must not bring up the invalid keyword warning, not even the 10000-byte tail,
  // which is too long for a single read.
  EXPECT_EQ(run.out, "");
}

TEST(SaveString, CopiesText) {
  const char original[] = "some text";
  char* copy = save_string(original);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original);
  EXPECT_STREQ(copy, original);
  // An empty text must still give a real string: EXPECT_STREQ fails when just one side is null.
  EXPECT_STREQ(save_string(""), "");
}

TEST(ReadInt, ReadsLikeAtoiButClamps) {
  // Leading blanks and one sign are accepted, then digits up to the first other character: "
  // \t-17x" gives -17, but "- 5" gives 0 because a blank follows the sign. The values next to
  // INT_MAX and INT_MIN test the exact edge: one step beyond stays at the limit.
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"20", 20},          {"  \t-17x", -17},           {"+5", 5},
      {"abc", 0},          {"", 0},                     {"=20", 0},
      {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN}, {"99999999999999999999999", INT_MAX},
      {"-99999999999999999999999", INT_MIN}, {"- 5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(read_int(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
