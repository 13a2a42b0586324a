// User-agent shortening, on agents as the parser hands them over (quoted).
#include "intake/agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "intake/parser.h"

namespace {

// Quotes the agent as the log has it, shortens it, then strips the quotes the way
// the record step does when the text still begins with one.
std::string shortened(const std::string& agent, int level) {
  char buf[agent_size];
  const std::string quoted = "\"" + agent + "\"";
  EXPECT_LT(quoted.size(), sizeof buf);
  std::snprintf(buf, sizeof buf, "%s", quoted.c_str());
  shorten_agent(buf, level);
  std::string out = buf;
  if (!out.empty() && (out[0] == '"' || out[0] == '('))
    out = out.size() < 2 ? "" : out.substr(1, out.size() - 2);
  return out;
}

struct Row {
  const char* agent;
  const char* by_level[5];  // levels 1 to 5
};

const Row rows[] = {
    {"Mozilla/4.0 (compatible; MSIE 4.01; Windows 98)",
     {"MSIE 4.01 (Windows 98)", "MSIE 4.01", "MSIE 4.01", "MSIE 4.0", "MSIE 4"}},
    {"Mozilla/4.0 (compatible; MSIE 5.0b1; Windows NT)",
     {"MSIE 5.0b1 (Windows NT)", "MSIE 5.0b1", "MSIE 5.0", "MSIE 5.0", "MSIE 5"}},
    {"Mozilla/4.05 [en] (X11; I; Linux 2.0.35 i686)",
     {"Mozilla/4.05 (X11)", "Mozilla/4.05", "Mozilla/4.05", "Mozilla/4.0", "Mozilla/4"}},
    {"Mozilla/4.0 (Windows 98;US) Opera 3.60  [en]",
     {"Opera 3.60 (Windows 98)", "Opera 3.60", "Opera 3.60", "Opera 3.6", "Opera 3"}},
};

TEST(ShortenAgent, TableByLevel) {
  for (const Row& row : rows) {
    for (int level = 1; level <= 5; ++level) {
      SCOPED_TRACE(std::string(row.agent) + " level " + std::to_string(level));
      EXPECT_EQ(shortened(row.agent, level), row.by_level[level - 1]);
    }
    EXPECT_EQ(shortened(row.agent, 7), row.by_level[4]) << row.agent;
    EXPECT_EQ(shortened(row.agent, -3), row.by_level[0]) << row.agent;
  }
}

TEST(ShortenAgent, OtherForms) {
  struct Case {
    const char* agent;
    int level;
    const char* want;
  } cases[] = {
      // None of the three words: unchanged at every level.
      {"Lynx/2.8.3 libwww-FM/2.14", 1, "Lynx/2.8.3 libwww-FM/2.14"},
      {"Lynx/2.8.3 libwww-FM/2.14", 5, "Lynx/2.8.3 libwww-FM/2.14"},
      // "compatible" followed by ")" and the closing quote only: unchanged.
      {"Mozilla/4.0 (compatible;)", 1, "Mozilla/4.0 (compatible;)"},
      // No ";" after the word: unchanged; a capital C matches too.
      {"Mozilla/2.0 (Compatible)", 3, "Mozilla/2.0 (Compatible)"},
      {"Mozilla/2.0 (Compatible; Foo 2.5; X)", 4, "Foo 2.5"},
      // Mozilla with a blank instead of the slash.
      {"Mozilla 3.01 (Win95; I)", 2, "Mozilla/3.01"},
      {"Mozilla 3.01 (Win95; I)", 1, "Mozilla/3.01 (Win95)"},
      // No "(" at level 1: the text ends after the version.
      {"Opera 5.0 Linux", 1, "Opera 5.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.agent) + " level " + std::to_string(c.level));
    EXPECT_EQ(shortened(c.agent, c.level), c.want);
  }
}

TEST(ShortenAgent, DotAtTheVeryEndIsAppendedAlone) {
  char buf[agent_size] = "Opera 3.";
  shorten_agent(buf, 4);
  EXPECT_STREQ(buf, "Opera 3.");
  char buf5[agent_size] = "Opera 3.";
  shorten_agent(buf5, 5);
  EXPECT_STREQ(buf5, "Opera 3");
}

// Agents whose level-1 platform text would repeat more than was read: the result
// still never grows past the input.
TEST(ShortenAgent, NeverLongerThanTheInput) {
  char buf[agent_size + 8];
  std::memset(buf, '#', sizeof buf);
  std::snprintf(buf, agent_size, "%s", "ompatible;ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopq)T");
  const size_t before = std::strlen(buf);
  shorten_agent(buf, 1);
  EXPECT_LE(std::strlen(buf), before);
  for (size_t i = before + 1; i < sizeof buf; ++i) EXPECT_EQ(buf[i], '#') << i;

  std::mt19937 rng(7);
  const char* pieces[] = {"ompatible", "Opera", "Mozilla", ";", "(", ")", ".", " ", "/", "\"", "1", "x"};
  for (int round = 0; round < 5000; ++round) {
    std::string agent;
    while (agent.size() < static_cast<size_t>(rng() % 63)) agent += pieces[rng() % 12];
    agent.resize(std::min<size_t>(agent.size(), agent_size - 1));
    char field[agent_size];
    std::snprintf(field, sizeof field, "%s", agent.c_str());
    const int level = static_cast<int>(rng() % 7) - 1;
    shorten_agent(field, level == 0 ? 1 : level);
    EXPECT_LE(std::strlen(field), agent.size()) << agent;
  }
}

}  // namespace
