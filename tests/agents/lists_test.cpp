// The robot and browser lists: which pattern names an agent (the first in the list
// order), the names and kinds taken from the files, patterns the engines refuse, the
// files that cannot be used, and hostile agents.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "agents/browser_list.h"
#include "agents/robot_list.h"
#include "base/temp_dir.h"
#include "base/test_files.h"

namespace {

using test_support::write_file;

// Gives one test a directory of its own for its list files and deletes it when the test ends, also
// when an ASSERT returns early. A path from put is usable only while this object lives.
struct list_dir {
  std::string root = test_support::make_temp_dir("tv_lists_");
  ~list_dir() { std::filesystem::remove_all(root); }
  std::string put(const std::string& name, const std::string& text) const {
    write_file(root + "/" + name, text);
    return root + "/" + name;
  }
};

// A pattern's position here is the number the tests expect, so inserting an entry shifts the ones
// after it. The raw string needs its ~ delimiter because the last pattern contains a closing
// bracket followed by a quote, which would end a plain one. The doubled backslash is JSON's: the
// pattern itself is Googlebot\/.
constexpr char robots_json[] = R"~([
  {"pattern": "Googlebot\\/", "tags": ["search-engine"], "instances": []},
  {"pattern": "GPTBot", "tags": ["ai-crawler"]},
  {"pattern": "^curl", "tags": ["http-library", "scanner"]},
  {"pattern": "[bB]ot", "tags": []},
  {"pattern": "Perplexity(Bot|-User)", "tags": ["search-engine", "ai-crawler"]}
])~";

// The loaded list is shared state behind robot_match and robot_pattern_at, so the test frees it at
// its end. Some agents fit several patterns: GPTBot/1.2 fits numbers 1 and 3 and must give 1.
TEST(RobotList, TheFirstMatchingPatternNamesTheRobotWithItsKind) {
  list_dir dir;
  char reason[200] = "";
  ASSERT_EQ(robot_list_load(dir.put("r.json", robots_json).c_str(), reason, sizeof reason),
            list_load::loaded)
      << reason;
  ASSERT_EQ(robot_pattern_count(), 5);
  struct {
    const char* agent;
    int pattern;
  } const cases[] = {
      {"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", 0},
      {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; GPTBot/1.2)", 1},
      {"curl/8.5.0", 2},
      {"libwww curl/8.5.0", -1},  // anchored at the start
      {"SomeBot/1.0 and Googlebot/2.1", 0},  // the lower number wins, wherever it matches
      {"PerplexityBot/1.0", 3},              // "[bB]ot" comes first in the list
      {"Perplexity-User/1.0", 4},
      {"Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0", -1},
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(robot_match(c.agent), c.pattern) << c.agent;

  // The pattern Googlebot\/ loses its escape and its closing slash in the name.
  EXPECT_STREQ(robot_pattern_at(0).name, "Googlebot");
  EXPECT_STREQ(robot_pattern_at(0).kind, "search-engine");
  EXPECT_FALSE(robot_pattern_at(0).ai);
  EXPECT_TRUE(robot_pattern_at(1).ai);
  EXPECT_STREQ(robot_pattern_at(2).name, "curl");
  // Of the two tags, http-library and scanner, the first gives the kind.
  EXPECT_STREQ(robot_pattern_at(2).kind, "http-library");
  // An empty tag list gives an empty string; a null pointer would fail here.
  EXPECT_STREQ(robot_pattern_at(3).kind, "");
  // The ai mark does not depend on the kind: ai-crawler is only the second tag of this entry, so
  // it sets ai while the kind stays search-engine.
  EXPECT_TRUE(robot_pattern_at(4).ai);
  EXPECT_STREQ(robot_pattern_at(4).kind, "search-engine");
  robot_list_free();
  // Once the list is freed, an agent that matched before must give no match.
  EXPECT_EQ(robot_match("Googlebot/2.1"), -1);
}

TEST(RobotList, APatternTheEngineRefusesIsNamedAndTheOthersStillMatch) {
  list_dir dir;
  char reason[200] = "";
  testing::internal::CaptureStderr();
  // The result is kept and the captured text fetched before the first assertion, because a failing
  // ASSERT returns at once and would leave stderr captured. The first pattern lacks its closing
  // bracket, the second has its repeat bounds reversed.
  const list_load got = robot_list_load(
      dir.put("r.json", R"([{"pattern": "(unclosed"}, {"pattern": "x{2,1}"}, {"pattern": "Slurp"}])")
          .c_str(),
      reason, sizeof reason);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(got, list_load::loaded) << reason;
  EXPECT_NE(err.find("(unclosed"), std::string::npos) << err;
  EXPECT_NE(err.find("x{2,1}"), std::string::npos) << err;
  // Refused patterns still take up their numbers: Slurp is third in the file, so it is 2 although
  // it is the only one in use.
  EXPECT_EQ(robot_match("Yahoo! Slurp"), 2);
  // A refused pattern is not matched as plain text instead.
  EXPECT_EQ(robot_match("(unclosed"), -1);
  robot_list_free();
}

TEST(RobotList, FilesThatCannotBeUsedGiveTheirReason) {
  list_dir dir;
  struct {
    const char* name;
    const char* text;  // nullptr: no file
    list_load expected;
  } const cases[] = {
      {"missing.json", nullptr, list_load::missing},
      {"cut.json", R"([{"pattern": "Googlebot")", list_load::damaged},
      {"object.json", R"({"pattern": "Googlebot"})", list_load::damaged},
      {"nopattern.json", R"([{"tags": ["seo"]}])", list_load::damaged},
      {"number.json", R"([{"pattern": 7}])", list_load::damaged},
      {"empty.json", "[]", list_load::no_patterns},
      {"allbad.json", R"([{"pattern": "("}])", list_load::no_patterns},
  };
  for (const auto& c : cases) {
    const std::string path = c.text != nullptr ? dir.put(c.name, c.text) : dir.root + "/" + c.name;
    char reason[200] = "";
    // Refused patterns are reported on stderr, as for allbad.json; the text is caught here and
    // dropped.
    testing::internal::CaptureStderr();
    EXPECT_EQ(robot_list_load(path.c_str(), reason, sizeof reason), c.expected) << c.name;
    testing::internal::GetCapturedStderr();
    // A reason is demanded only for files that are missing or damaged. For a list without usable
    // patterns the test leaves it open.
    if (c.expected != list_load::no_patterns) {
      EXPECT_STRNE(reason, "") << c.name;
    }
    // A load that fails must leave no pattern active, even where the file's text names Googlebot.
    EXPECT_EQ(robot_match("Googlebot"), -1) << c.name;
  }
  char reason[200] = "";
  // A directory exists but cannot be read as a file, so it has a result different from that of a
  // missing name.
  EXPECT_EQ(robot_list_load(dir.root.c_str(), reason, sizeof reason), list_load::unreadable);
}

// Escapes, a leading ^, a trailing $ and a trailing slash go; a slash inside, a blank before the $
// and a bracket set stay. The pattern "/" keeps its slash, as its name would otherwise be empty.
TEST(RobotList, NamesAreThePatternsMadeReadable) {
  struct {
    const char* pattern;
    const char* name;
  } const cases[] = {
      {"Googlebot\\/", "Googlebot"},
      {"^curl", "curl"},
      {"yandex\\.com\\/bots", "yandex.com/bots"},
      {"^LCC $", "LCC "},
      {"[wW]get", "[wW]get"},
      {"/", "/"},
  };
  for (const auto& c : cases) {
    char name[robot_name_size];
    robot_name_of(c.pattern, name);
    EXPECT_STREQ(name, c.name) << c.pattern;
  }
  char name[robot_name_size];
  // A pattern too long for the buffer is cut to leave room for the terminating null. The check
  // below holds only while robot_name_size is at most 301.
  robot_name_of(std::string(300, 'a'), name);
  EXPECT_EQ(std::strlen(name), static_cast<size_t>(robot_name_size - 1));
}

// Order decides here too: Edg stands before Chrome because Edge agents carry both. Without a
// replacement the family is the text of the first group; a replacement may insert that text as $1,
// and the i flag ignores case.
constexpr char browsers_yaml[] = R"(user_agent_parsers:
  - regex: '(Edg)/(\d+)'
    family_replacement: 'Edge'
  - regex: '(?:Tab|Pad)? ?(Kiwi|Lemur)(?:Browser|)/(\d+)'
  - regex: '^(Lynx)(?:/\d+)?'
  - regex: '(Chrome)/(\d+)'
  - regex: 'Version/(\d+).*Safari/'
    family_replacement: 'Safari $1'
  - regex: '(firefox)/(\d+)'
    regex_flag: 'i'
  - regex: '(Nothing)?Probe'
os_parsers:
  - regex: '(Windows) NT (\d+)'
  - regex: '(Mac OS X) (\d+)'
    os_replacement: 'macOS'
  - regex: '(Linux)'
device_parsers:
  - regex: 'iPhone'
)";

// Two of the traces: "Version/17.1 Safari/605.1" captures 17, and "Safari $1" turns it into
// "Safari 17". FIREFOX fits the pattern with the i flag, and the family keeps the agent's own
// spelling. Browser and system are looked up separately, so Lynx can come with the system Other.
TEST(BrowserList, TheFirstMatchingPatternGivesTheFamilies) {
  list_dir dir;
  char reason[200] = "";
  ASSERT_EQ(browser_list_load(dir.put("b.yaml", browsers_yaml).c_str(), reason, sizeof reason),
            list_load::loaded)
      << reason;
  struct {
    const char* agent;
    const char* browser;
    const char* system;
  } const cases[] = {
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/120.0 Safari/537.36 Edg/120.0",
       "Edge", "Windows"},
      {"Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 Chrome/120.0 Safari/537.36", "Chrome", "Windows"},
      {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15) Version/17.1 Safari/605.1", "Safari 17", "macOS"},
      {"Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 FIREFOX/120.0", "FIREFOX", "Linux"},
      {"Probe/1.0", "Other", "Other"},  // its group matched nothing: the next pattern, none
      {"Mozilla/5.0 (Linux) Chrome/120.0 LemurBrowser/4", "Lemur", "Linux"},  // before Chrome
      {"Mozilla/5.0 (Linux) Chrome/120.0 TabKiwi/4", "Kiwi", "Linux"},
      {"Lynx/2.9 Chrome/1", "Lynx", "Other"},
      {"Links Lynx/2.9 Chrome/1", "Chrome", "Other"},  // anchored: not at the start
      {"-", "Other", "Other"},
  };
  // Tried in order at first, then, past the first thousand agents, through the
  // prefilter: the same families either way.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      char browser[family_size];
      char system[family_size];
      browser_families(c.agent, browser, system);
      EXPECT_STREQ(browser, c.browser) << c.agent << " round " << round;
      EXPECT_STREQ(system, c.system) << c.agent << " round " << round;
    }
    // Numbered so that the fillers all differ. With the ten cases they make 1010 agents in the
    // first round, enough to take the second round past the first thousand.
    for (int i = 0; i < 1000; ++i) {
      char browser[family_size];
      char system[family_size];
      browser_families("Filler/" + std::to_string(i), browser, system);
    }
  }
  browser_list_free();
}

TEST(BrowserList, RefusedPatternsAndUnusableFiles) {
  list_dir dir;
  char reason[200] = "";
  testing::internal::CaptureStderr();
  // One bad pattern does not spoil the file, and an empty os_parsers list is accepted as long as
  // the browser list has a usable pattern; the system is then Other.
  ASSERT_EQ(browser_list_load(dir.put("b.yaml", "user_agent_parsers:\n  - regex: '(bad'\n  - regex: '(Good)'\n"
                                                 "os_parsers: []\n")
                                  .c_str(),
                              reason, sizeof reason),
            list_load::loaded)
      << reason;
  EXPECT_NE(testing::internal::GetCapturedStderr().find("(bad"), std::string::npos);
  char browser[family_size];
  char system[family_size];
  browser_families("Good/1", browser, system);
  EXPECT_STREQ(browser, "Good");
  EXPECT_STREQ(system, "Other");

  // Both sections must be present and each entry needs a regex: leaving out os_parsers counts as
  // damage, while two empty sections are well formed but hold no patterns. YAML allows no tabs for
  // indentation.
  struct {
    const char* name;
    const char* text;
    list_load expected;
  } const cases[] = {
      {"tabs.yaml", "user_agent_parsers:\n\t- regex: 'x'\n", list_load::damaged},
      {"list.yaml", "- regex: 'x'\n", list_load::damaged},
      {"noos.yaml", "user_agent_parsers:\n  - regex: 'x'\n", list_load::damaged},
      {"noregex.yaml", "user_agent_parsers:\n  - family: 'x'\nos_parsers: []\n", list_load::damaged},
      {"empty.yaml", "user_agent_parsers: []\nos_parsers: []\n", list_load::no_patterns},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(browser_list_load(dir.put(c.name, c.text).c_str(), reason, sizeof reason), c.expected)
        << c.name;
    // The (Good) pattern loaded above would still match this agent, so Other shows that a failed
    // load also drops the list that was in use before.
    browser_families("Good/1", browser, system);
    EXPECT_STREQ(browser, "Other") << c.name;
  }
  EXPECT_EQ(browser_list_load((dir.root + "/none.yaml").c_str(), reason, sizeof reason),
            list_load::missing);
}

// Agents built to make backtracking patterns take exponential time finish at once:
// the robot patterns are matched by an automaton, the browser patterns under a match
// limit.
TEST(Lists, HostileAgentsNeitherCrashNorStall) {
  list_dir dir;
  char reason[200] = "";
  // Nested repeats and overlapping alternatives let a run of the same letter be divided in
  // exponentially many ways, all of which a plain backtracking matcher tries before it gives up.
  ASSERT_EQ(robot_list_load(dir.put("r.json", R"([{"pattern": "(a+)+b"}, {"pattern": "(x|xx)+y"}])").c_str(),
                            reason, sizeof reason),
            list_load::loaded)
      << reason;
  ASSERT_EQ(browser_list_load(dir.put("b.yaml", "user_agent_parsers:\n  - regex: '^(a+)+b'\n"
                                                 "  - regex: '(x|xx)+y'\nos_parsers:\n  - regex: '(a|aa)+$'\n")
                                  .c_str(),
                              reason, sizeof reason),
            list_load::loaded)
      << reason;
  // No agent contains a b or a y, so no robot or browser pattern can match. The "!" after 510
  // letters also makes the system pattern fail at its $. Agents of a's alone do fit that pattern,
  // and the system is not checked.
  const std::string agents[] = {std::string(511, 'a'), std::string(511, 'x'), std::string(510, 'a') + "!",
                                std::string(1 << 16, 'a')};
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& agent : agents) {
    EXPECT_EQ(robot_match(agent), -1);
    char browser[family_size];
    char system[family_size];
    browser_families(agent, browser, system);
    EXPECT_STREQ(browser, "Other");
  }
  // One allowance covers all four agents on both lists. It is measured on the steady clock, which
  // changes to the system time do not affect.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  robot_list_free();
  browser_list_free();
}

}  // namespace
