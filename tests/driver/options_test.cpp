// The option scanner and the options' effects, driven the way the program drives
// them: scan with messages off, apply every letter but '?', then take the first
// remaining word as the log.
#include "driver/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "driver/settings_guard.h"
#include "lang/catalogue.h"
#include "base/nlist.h"

namespace {

// Builds command lines in memory, runs them through next_option and apply_option, and checks the
// settings, the remaining words and the messages. argument_vector supplies the argc and argv pair
// that main would get, and apply_command_line plays the driver's loop over it. The scanner keeps
// its place and its current argument in globals, so reset_option_scanner has to come before each
// new scan. The OptionScanner tests call the scanner or apply_option directly to see single return
// values and exit codes.
struct argument_vector {
  std::vector<std::string> words;
  // These point into the strings of words, so words must not change once the constructor is done.
  // A copy of the object would still point at the strings of the original.
  std::vector<char*> pointers;

  explicit argument_vector(std::vector<std::string> args) : words(std::move(args)) {
    // The program name has to go in before any pointer is taken, because inserting at the front
    // moves the other strings.
    words.insert(words.begin(), "tallyvane");
    for (std::string& w : words) pointers.push_back(&w[0]);
    // Ends the array with a null pointer, as argv does in C; argc() does not count it.
    pointers.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words.size()); }
  char** argv() { return pointers.data(); }
};

// Applies a command line; returns the log word, or "<none>".
std::string apply_command_line(argument_vector& args) {
  reset_option_scanner();
  // Has to follow the reset, which turns the messages back on.
  option_errors = 0;
  int letter;
  while ((letter = next_option(args.argc(), args.argv(), option_string)) != -1) {
    // An unknown letter or a missing argument comes back as '?' and is passed over, so the options
    // after it still apply.
    if (letter != '?') apply_option(letter, option_arg, args.argv()[0]);
  }
  return option_index < args.argc() ? args.argv()[option_index] : "<none>";
}

class OptionsTest : public testing::Test {
 protected:
  settings_guard guard;
  // Taken before any case changes the title. SetUp does not reset msg_title, so the case loop puts
  // it back from here.
  const char* default_title = msg_title;
  void SetUp() override {
    Debug = 0;
    verbosity = 2;
    TimeMe = 0;
    TopSites = 30;
    OutputDir = nullptr;
    HostName = nullptr;
    HTMLExtension = "html";
  }
};

struct command_case {
  std::vector<std::string> words;
  std::string log;
  std::function<void()> check;
};

TEST_F(OptionsTest, CommandLines) {
  // A lambda cannot capture a class member by name, so the last case needs this local copy.
  const char* const title = default_title;
  const command_case cases[] = {
      {{"-dqT"}, "<none>", [] {
         EXPECT_EQ(Debug, 1);
         EXPECT_EQ(verbosity, 1);
         EXPECT_EQ(TimeMe, 1);
       }},
      {{"-S20"}, "<none>", [] { EXPECT_EQ(TopSites, 20); }},
      {{"-S", "20", "log"}, "log", [] { EXPECT_EQ(TopSites, 20); }},
      {{"-dS20", "log"}, "log", [] {
         // S takes the rest of its word as the argument, so "20" is not scanned as further
         // letters.
         EXPECT_EQ(Debug, 1);
         EXPECT_EQ(TopSites, 20);
       }},
      {{"-S", "abc"}, "<none>", [] { EXPECT_EQ(TopSites, 0); }},
      {{"-t", "-x"}, "<none>", [] {
         // An option that needs an argument takes the next word even if it starts with a dash, so
         // "-x" becomes the title and the extension stays as it was.
         EXPECT_STREQ(msg_title, "-x");
         EXPECT_STREQ(HTMLExtension, "html");
       }},
      {{"--", "-x"}, "-x", [] { EXPECT_STREQ(HTMLExtension, "html"); }},
      {{"--x", "-d"}, "-d", [] { EXPECT_EQ(Debug, 0); }},
      {{"-d", "-"}, "-", [] { EXPECT_EQ(Debug, 1); }},
      {{"-o", "out", "-"}, "<none>", [] { EXPECT_STREQ(OutputDir, "out"); }},
      {{"-oout", "-", "log"}, "log", [] { EXPECT_STREQ(OutputDir, "out"); }},
      {{"-d", "-S"}, "<none>", [] {
         // S is the last word and has no argument: the scanner gives '?', apply_option is not
         // called for it, and TopSites keeps its 30.
         EXPECT_EQ(Debug, 1);
         EXPECT_EQ(TopSites, 30);
       }},
      {{"-dzq"}, "<none>", [] {
         EXPECT_EQ(Debug, 1);
         EXPECT_EQ(verbosity, 1);
       }},
      {{"-z", "-T"}, "<none>", [] { EXPECT_EQ(TimeMe, 1); }},
      {{"-d-q", "log"}, "log", [] {
         // A dash inside a cluster ends the options, so q is not applied and the next word is the
         // log.
         EXPECT_EQ(Debug, 1);
         EXPECT_EQ(verbosity, 2);
       }},
      {{"log1", "-d"}, "log1", [] { EXPECT_EQ(Debug, 0); }},
      {{"-Q", "-n", "www.example.org", "-xhtm", "a.log", "b.log"}, "a.log", [] {
         EXPECT_EQ(verbosity, 0);
         EXPECT_STREQ(HostName, "www.example.org");
         EXPECT_STREQ(HTMLExtension, "htm");
       }},
      {{"-gipGH"}, "<none>", [] {
         EXPECT_EQ(use_local_time, 0);
         EXPECT_EQ(IgnoreHist, 1);
         EXPECT_EQ(Incremental, 1);
         EXPECT_EQ(HourlyGraph, 0);
         EXPECT_EQ(HourlyStats, 0);
       }},
      {{"-A1", "-C2", "-M3", "-R4", "-U5"}, "<none>", [] {
         // Each letter gets a different number, so one tied to the wrong setting would show.
         EXPECT_EQ(TopAgents, 1);
         EXPECT_EQ(TopCountries, 2);
         EXPECT_EQ(MangleAgents, 3);
         EXPECT_EQ(TopReferrers, 4);
         EXPECT_EQ(TopURLs, 5);
       }},
      {{}, "<none>", [title] { EXPECT_EQ(msg_title, title); }},
  };
  for (const command_case& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += w + " ";
    SCOPED_TRACE(line);
    SetUp();
    msg_title = default_title;
    argument_vector args(c.words);
    testing::internal::CaptureStderr();
    EXPECT_EQ(apply_command_line(args), c.log);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    c.check();
  }
}

// Every word after the options names a log; a "-" the scanner passes over right
// after an option's argument names standard input all the same.
TEST_F(OptionsTest, LogsAfterTheOptions) {
  const struct {
    std::vector<std::string> words;
    std::vector<std::string> logs;
  } cases[] = {
      {{}, {}},
      {{"-p", "a.log"}, {"a.log"}},
      {{"-p", "a.log.1", "a.log", "-d"}, {"a.log.1", "a.log", "-d"}},
      {{"-d", "-", "b.log"}, {"-", "b.log"}},
      {{"-o", "out", "-"}, {"-"}},
      {{"-o", "out", "-", "a.log", "-"}, {"-", "a.log", "-"}},
      {{"-oout", "-", "a.log"}, {"-", "a.log"}},
      {{"-o", "-", "a.log"}, {"a.log"}},  // the dash is the option's argument
      {{"--", "-p"}, {"-p"}},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += w + " ";
    SCOPED_TRACE(line);
    argument_vector args(c.words);
    apply_command_line(args);
    std::vector<std::string> logs;
    for (const char* log : command_logs(args.argc(), args.argv())) logs.emplace_back(log);
    EXPECT_EQ(logs, c.logs);
  }
}

TEST_F(OptionsTest, ListOptionsAppend) {
  struct {
    const char* option;
    nlist** list;
  } lists[] = {{"-a", &hide_agent_list}, {"-r", &hide_ref_list}, {"-s", &hide_site_list},
               {"-u", &hide_url_list},   {"-I", &index_alias_list}};
  for (const auto& l : lists) {
    SCOPED_TRACE(l.option);
    const size_t before = list_length(*l.list);
    // Gives the option twice, with its argument first as a separate word and then attached, as in
    // "-a one -atwo".
    argument_vector args({l.option, "one", std::string(l.option) + "two"});
    apply_command_line(args);
    EXPECT_EQ(list_names(*l.list, before), (std::vector<std::string>{"one", "two"}));
  }
}

TEST_F(OptionsTest, ConfigurationFileIsReadAtItsPlace) {
  temp_file conf("TopSites 30\n", "other.conf");
  // Options act in the order they are given: here the file's 30 replaces the 10, and in the second
  // command line -S comes later and wins.
  argument_vector first({"-S", "10", "-c", conf.path});
  apply_command_line(first);
  EXPECT_EQ(TopSites, 30);
  argument_vector second({"-c", conf.path, "-S", "10"});
  apply_command_line(second);
  EXPECT_EQ(TopSites, 10);
}

TEST(OptionScanner, ReportsOnlyWhenAsked) {
  const struct {
    std::vector<std::string> words;
    std::vector<int> letters;  // results up to and including -1
    std::string messages;
    int index_at_end;
  } cases[] = {
      {{"-z", "x"}, {'?', -1}, "-z: Illegal option.\n", 2},
      {{"-:"}, {'?', -1}, "-:: Illegal option.\n", 2},
      {{"-dS"}, {'d', '?', -1}, "-S: An argument is required, but missing.\n", 2},
      {{"-d", "-", "x"}, {'d', -1}, "", 2},
      {{"-d-q", "x"}, {'d', -1}, "", 2},
      {{"-St", "-d"}, {'S', 'd', -1}, "", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    argument_vector args(c.words);
    // Also turns the messages back on, which the silent pass of the previous case had switched
    // off.
    reset_option_scanner();
    testing::internal::CaptureStderr();
    std::vector<int> letters;
    int letter;
    do {
      letter = next_option(args.argc(), args.argv(), option_string);
      // The closing -1 is recorded too. The limit of 10 results stops the loop should the scanner
      // never return -1.
      letters.push_back(letter);
    } while (letter != -1 && letters.size() < 10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages);
    EXPECT_EQ(letters, c.letters);
    EXPECT_EQ(option_index, c.index_at_end);

    // Silent when the driver has cleared option_errors.
    reset_option_scanner();
    option_errors = 0;
    testing::internal::CaptureStderr();
    while (next_option(args.argc(), args.argv(), option_string) != -1) {
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST(OptionScanner, ArgumentPointsIntoTheVector) {
  argument_vector args({"-S20", "-o", "dir"});
  reset_option_scanner();
  ASSERT_EQ(next_option(args.argc(), args.argv(), option_string), 'S');
  // The argument is not copied: it starts after the dash and the S of "-S20", inside the word
  // itself. It is therefore valid only as long as the argument vector.
  EXPECT_EQ(option_arg, args.argv()[1] + 2);
  ASSERT_EQ(next_option(args.argc(), args.argv(), option_string), 'o');
  EXPECT_EQ(option_arg, args.argv()[3]);
  EXPECT_EQ(next_option(args.argc(), args.argv(), option_string), -1);
  EXPECT_EQ(option_arg, nullptr);
}

TEST(OptionScanner, UsageAndVersionEndTheProcess) {
  // EXPECT_EXIT runs the call in a child process, so the test program goes on after the exit. The
  // short letters end with status 1, the long words below with 0.
  EXPECT_EXIT(apply_option('h', nullptr, "tallyvane"), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(apply_option('v', nullptr, "tallyvane"), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(apply_option('V', nullptr, "tallyvane"), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(apply_option(option_long_help, nullptr, "tallyvane"), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(apply_option(option_long_version, nullptr, "tallyvane"), testing::ExitedWithCode(0), "");
}

TEST(OptionScanner, LongHelpAndVersionWords) {
  const struct {
    std::vector<std::string> words;
    int second;  // what the scanner returns after -d
    int next_index;  // option_index afterwards
  } cases[] = {
      {{"-d", "--help", "x.log"}, option_long_help, 3},
      {{"-d", "--version"}, option_long_version, 3},
      {{"-d", "--helpme", "x.log"}, -1, 3},  // any other long word only ends the options
      {{"-d", "--", "--help"}, -1, 3},
      {{"-d-", "--help"}, -1, 2},  // a dash inside a cluster ends the options
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[1]);
    argument_vector args(c.words);
    reset_option_scanner();
    option_errors = 0;
    ASSERT_EQ(next_option(args.argc(), args.argv(), option_string), 'd');
    EXPECT_EQ(next_option(args.argc(), args.argv(), option_string), c.second);
    // Word 0 is the program name, so 3 is the word after the long one. In "-d-" the dash ends the
    // options within word 1, which leaves "--help" at index 2 unread.
    EXPECT_EQ(option_index, c.next_index);
  }
}

}  // namespace
