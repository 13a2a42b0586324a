/*
 * Pins down how name patterns match a text and how a list of such patterns is built, searched and
 * cut. The pattern tests call pattern_match directly with literal strings. The list tests go
 * through a fixture whose list head starts null, grows by nlist_add and is freed after each test.
 * The expected values record the matcher's odd cases as well as the ordinary ones, so a change to
 * it that looks harmless can fail here.
 */
#include "base/nlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"

namespace {

struct MatchCase {
  const char* text;
  const char* pattern;
  int expected;
};

TEST(PatternMatch, KindsAndTheirQuirks) {
  const MatchCase cases[] = {
      // suffix patterns: the text's first character is never compared
      {"a.x.y", "*.x.y", 1},
      {"x.y", "*.x.y", 0},
      {"abc", "*abc", 0},
      {"xabc", "*abc", 1},
      {"abc", "*bc", 1},
      {"a", "*a", 0},
      {"ab", "*b", 1},
      {"ab", "*abc*", 1},
      {"a", "*zz*", 0},
      {"xb", "*a*b", 0},
      {"xyb", "*a*b", 1},
      {"b", "*b", 0},
      // prefix patterns: only the part before the first "*" counts
      {"abc", "abc*", 1},
      {"abcdef", "abc*", 1},
      {"ab", "abc*", 0},
      {"axyz", "a*c*", 1},
      {"Mozilla/4.0", "Mozilla*", 1},
      {"192.168.1.5", "192.168.*", 1},
      {"192.169.1.5", "192.168.*", 0},
      // substring patterns, case-sensitive, "*" inside is ordinary
      {"/x/cgi-bin/", "cgi-bin", 1},
      {"ABC", "abc", 0},
      {"ab*x", "ab*x", 1},
      {"abc", "ab*x", 0},
      // every text
      {"anything", "*", 1},
  };
  // EXPECT lets the loop run on after a mismatch, and the message names the row, since all rows
  // fail at the same source line.
  for (const MatchCase& c : cases) {
    EXPECT_EQ(pattern_match(c.text, c.pattern), c.expected)
        << "text \"" << c.text << "\" pattern \"" << c.pattern << "\"";
  }
}

TEST(PatternMatch, EmptyTextAndEmptyPattern) {
  EXPECT_EQ(pattern_match("", "*"), 1);
  // A second "*" makes the difference on empty text: "*x*" matches it, "*x" does not.
  EXPECT_EQ(pattern_match("", "*x*"), 1);
  EXPECT_EQ(pattern_match("", "*x"), 0);
  EXPECT_EQ(pattern_match("", "x*"), 0);
  EXPECT_EQ(pattern_match("", "x"), 0);
  // An empty pattern (only an empty argument gives one) matches nothing.
  EXPECT_EQ(pattern_match("", ""), 0);
  EXPECT_EQ(pattern_match("abc", ""), 0);
}

// The fixture owns list_: TearDown frees it even when an ASSERT ends a test early. verbosity is a
// global, so it is put back for the tests that follow.
class NlistTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_verbosity_ = verbosity; }
  void TearDown() override {
    nlist_free(&list_);
    verbosity = saved_verbosity_;
  }
  nlist* list_ = nullptr;
  int saved_verbosity_ = 0;
};

TEST_F(NlistTest, AppendsInOrderAndFindsFirstMatch) {
  EXPECT_EQ(nlist_find(list_, "abc"), nullptr);
  ASSERT_EQ(nlist_add("*.example.org", &list_), 0);
  ASSERT_EQ(nlist_add("www*", &list_), 0);
  ASSERT_EQ(nlist_add("example", &list_), 0);
  std::vector<std::string> names;
  for (const nlist* e = list_; e != nullptr; e = e->next) names.push_back(e->name);
  EXPECT_EQ(names, (std::vector<std::string>{"*.example.org", "www*", "example"}));

  // The suffix, prefix and substring patterns would each accept this text, so the name returned
  // shows that list order decides. With ".com" the suffix pattern drops out and "www*" wins over
  // "example".
  const nlist* found = nlist_find(list_, "www.example.org");  // all three match
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->name, "*.example.org");
  found = nlist_find(list_, "www.example.com");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->name, "www*");
  EXPECT_EQ(nlist_find(list_, "ftp.other.net"), nullptr);
}

TEST_F(NlistTest, CutsLongTextsToEightyWithWarning) {
  verbosity = 1;
  const std::string exact(80, 'e');
  // 84 characters, so the cut must drop exactly "tail"; the 80-character text above sits on the
  // limit and passes without a warning.
  const std::string longer = std::string(80, 'l') + "tail";

  testing::internal::CaptureStderr();
  nlist* a = new_nlist(exact.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(a->name), exact);
  EXPECT_EQ(a->next, nullptr);
  // Hands the entry to the fixture for freeing; the next add is then found at list_->next.
  list_ = a;

  testing::internal::CaptureStderr();
  ASSERT_EQ(nlist_add(longer.c_str(), &list_), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[new_nlist] Warning: String exceeds storage size\n");
  EXPECT_EQ(std::string(list_->next->name), std::string(80, 'l'));

  verbosity = 0;
  testing::internal::CaptureStderr();
  ASSERT_EQ(nlist_add(longer.c_str(), &list_), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
