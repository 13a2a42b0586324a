// Log line parser: field rules, limits, warnings and rejections.
#include "intake/parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "base/settings.h"

namespace {

constexpr const char* date = "[01/Jan/1999:10:20:30 +0000]";

class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    verbosity = 2;
    Debug = 0;
  }
  void TearDown() override {
    verbosity = 2;
    Debug = 0;
  }

  // Parses text (which may hold NUL bytes) and keeps what went to standard error.
  int parse(const std::string& text) {
    std::memset(line_buffer, 'Z', sizeof line_buffer);  // stale bytes must not leak in
    std::memcpy(line_buffer, text.data(), text.size());
    line_buffer[text.size()] = '\0';
    ::testing::internal::CaptureStderr();
    int result = parse_line();
    warnings = ::testing::internal::GetCapturedStderr();
    return result;
  }

  std::string warnings;
};

std::string common(const std::string& host = "host.example") {
  return host + " - - " + date + " \"GET /a.html HTTP/1.0\" 200 1043\n";
}

TEST_F(ParserTest, CommonLine) {
  ASSERT_EQ(parse(common()), 1);
  EXPECT_STREQ(log_record.host, "host.example");
  EXPECT_STREQ(log_record.date_text, date);
  EXPECT_STREQ(log_record.url, "\"GET /a.html HTTP/1.0\"");
  EXPECT_EQ(log_record.status, 200);
  EXPECT_EQ(log_record.bytes, 1043u);
  EXPECT_STREQ(log_record.referrer, "");
  EXPECT_STREQ(log_record.agent, "");
  EXPECT_EQ(warnings, "");
}

TEST_F(ParserTest, CombinedLineKeepsQuotesAndDropsEndOfLine) {
  ASSERT_EQ(parse(std::string("h - - ") + date +
                  " \"GET / HTTP/1.0\" 304 - \"http://r.example/x\" \"Agent/1.0 (X; Y)\"\n"),
            1);
  EXPECT_EQ(log_record.status, 304);
  EXPECT_EQ(log_record.bytes, 0u);
  EXPECT_STREQ(log_record.referrer, "\"http://r.example/x\"");
  EXPECT_STREQ(log_record.agent, "\"Agent/1.0 (X; Y)\"");
  EXPECT_EQ(warnings, "");
}

TEST_F(ParserTest, StatusAndBytesNumbers) {
  struct Case {
    const char* status;
    const char* bytes;
    int want_status;
    unsigned long want_bytes;
  } cases[] = {
      {"-", "-", 0, 0},
      {"404", "99999999999", 404, 4294967295ul},
      {"200", "4294967295", 200, 4294967295ul},
      {"200", "4294967296", 200, 4294967295ul},
      {"200", "18446744073709551616", 200, 4294967295ul},  // 2^64: must not wrap to 0
      {"+201", "12x", 201, 12},
      {"-5", "+7", -5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + c.bytes);
    ASSERT_EQ(parse(std::string("h - - ") + date + " \"GET / HTTP/1.0\" " + c.status + " " +
                    c.bytes + "\n"),
              1);
    EXPECT_EQ(log_record.status, c.want_status);
    EXPECT_EQ(log_record.bytes, c.want_bytes);
  }
}

TEST_F(ParserTest, LongHostCutWithOneWarning) {
  const std::string host(70, 'a');
  ASSERT_EQ(parse(common(host)), 1);
  EXPECT_EQ(std::string(log_record.host), std::string(63, 'a'));
  EXPECT_EQ(warnings, "Warning: Truncating oversized hostname\n");

  Debug = 1;
  ASSERT_EQ(parse(common(host)), 1);
  EXPECT_EQ(warnings, "Warning: Truncating oversized hostname: " + host + "\n");

  verbosity = 0;
  ASSERT_EQ(parse(common(host)), 1);
  EXPECT_EQ(warnings, "");
}

TEST_F(ParserTest, Rejections) {
  const std::string d = date;
  const char* lines[] = {
      "h - - 01/Jan/1999:10:20:30 \"GET / HTTP/1.0\" 200 1\n",  // no "["
      "h - - [01-Jan-1999:10:20:30 +0000] \"GET / HTTP/1.0\" 200 1\n",  // no "/" at 3
      "h - - [\n",                                              // date is "[" only
      "h - - [",                                                // "[" is the last character
      "h - - [01/Jan/1999:10:20:30 +0000] GET / HTTP/1.0 200 1\n",   // request unquoted
      "h - - [01/Jan/1999:10:20:30 +0000]  \"GET / HTTP/1.0\" 200 1\n",  // two blanks
      "h - - [01/Jan/1999:10:20:30 +0000]\n",                  // ends after the date
      "h - - [01/Jan/1999:10:20:30 +0000] \"GET / HTTP/1.0\"\n",  // ends before status
      "h - - [01/Jan/1999:10:20:30 +0000] \"GET / HTTP/1.0 200 1\n",  // open quote
      "h - - [01/Jan/1999:10:20:30 +0000 \"GET / HTTP/1.0\" 200 1\n",  // open bracket
      "",
      "\n",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(parse(line), 0);
  }
}

TEST_F(ParserTest, BlanksInsideQuotesBracketsAndParentheses) {
  ASSERT_EQ(parse(std::string("h - - ") + date +
                  " \"GET /a b (c HTTP/1.0\" 200 5 \"-\" Mozilla/4.0(compatible; MSIE 4.01)\n"),
            1);
  EXPECT_STREQ(log_record.url, "\"GET /a b (c HTTP/1.0\"");  // "(" inside quotes
  EXPECT_EQ(log_record.status, 200);
  EXPECT_EQ(log_record.bytes, 5u);
  EXPECT_STREQ(log_record.referrer, "\"-\"");
  EXPECT_STREQ(log_record.agent, "Mozilla/4.0(compatible; MSIE 4.01)");
}

// Quoted stretches are passed over by the quotes' mask of a block, within the block or
// through the blocks after it: a request of every length puts its closing quote (and
// the quotes after it) at every place of a block, with blanks, brackets and parentheses
// inside, and a last quoted field may be left open to the line's end.
TEST_F(ParserTest, QuotesClosingAtEveryPlaceOfABlock) {
  std::string request = "GET /";
  for (int length = 0; length < 60; ++length) {
    request += " x(y]z["[length % 7];
    for (const char* agent : {"\"A (b c) [d\"", "\"A (b c"}) {
      const std::string line = std::string("h - - ") + date + " \"" + request + "\" 404 7 \"r s\" " +
                               agent + "\n";
      SCOPED_TRACE(line);
      ASSERT_EQ(parse(line), 1);
      EXPECT_EQ(std::string(log_record.url), "\"" + request + "\"");
      EXPECT_EQ(log_record.status, 404);
      EXPECT_EQ(log_record.bytes, 7u);
      EXPECT_STREQ(log_record.referrer, "\"r s\"");
      EXPECT_STREQ(log_record.agent, agent);
    }
  }
}

// Fields far into a line of many blanks: the date is found after any number of
// fields, and the fields after it end where their blanks were, however many came before.
TEST_F(ParserTest, ManyFieldsBeforeAndAfterTheDate) {
  for (int extra : {0, 1, 30, 31, 32, 33, 100}) {
    SCOPED_TRACE(extra);
    std::string line = "h.example - -";
    for (int i = 0; i < extra; ++i) line += " x" + std::to_string(i);
    line += std::string(" ") + date + " \"GET /p HTTP/1.0\" 404 77 \"http://r/\" \"A b\" tail more\n";
    ASSERT_EQ(parse(line), 1);
    EXPECT_STREQ(log_record.host, "h.example");
    EXPECT_STREQ(log_record.date_text, date);
    EXPECT_STREQ(log_record.url, "\"GET /p HTTP/1.0\"");
    EXPECT_EQ(log_record.status, 404);
    EXPECT_EQ(log_record.bytes, 77u);
    EXPECT_STREQ(log_record.referrer, "\"http://r/\"");
    EXPECT_STREQ(log_record.agent, "\"A b\"");
    EXPECT_EQ(warnings, "");
  }
  // Cuts past the recorded ones, in the fields after the date.
  std::string line = std::string("h - - ") + date + " \"GET / HTTP/1.0\"";
  for (int i = 0; i < 40; ++i) line += " 1";
  line += "\n";
  ASSERT_EQ(parse(line), 1);
  EXPECT_EQ(log_record.status, 1);
  EXPECT_EQ(log_record.bytes, 1u);
  EXPECT_STREQ(log_record.referrer, "1");
  EXPECT_STREQ(log_record.agent, "1");
}

TEST_F(ParserTest, LastLineWithoutEndOfLine) {
  ASSERT_EQ(parse(std::string("h - - ") + date + " \"GET / HTTP/1.0\" 200 1043"), 1);
  EXPECT_EQ(log_record.bytes, 1043u);
  EXPECT_STREQ(log_record.referrer, "");

  ASSERT_EQ(parse(std::string("h - - ") + date + " \"GET / HTTP/1.0\" 200 1 \"-\" \"Agent\""),
            1);
  EXPECT_STREQ(log_record.agent, "\"Agent");
  EXPECT_EQ(warnings, "");
}

TEST_F(ParserTest, ReferrerAsLastFieldIsWarned) {
  Debug = 1;
  ASSERT_EQ(parse(std::string("h - - ") + date + " \"GET / HTTP/1.0\" 200 1 \"http://r/\"\n"), 1);
  EXPECT_STREQ(log_record.referrer, "\"http://r/\"");
  EXPECT_STREQ(log_record.agent, "");
  EXPECT_EQ(warnings, "Warning: Truncating oversized referrer field: \"http://r/\"\n\n");
}

TEST_F(ParserTest, FieldLimits) {
  const std::string agent = "\"" + std::string(78, 'x') + "\"";  // 80 characters
  const std::string url = "\"GET /" + std::string(200, 'u') + " HTTP/1.0\"";
  const std::string ref = "\"" + std::string(1100, 'r') + "\"";
  ASSERT_EQ(parse(std::string("h - - ") + date + " " + url + " 200 1 " + ref + " " + agent + "\n"),
            1);
  EXPECT_EQ(std::string(log_record.agent), agent.substr(0, 63));
  EXPECT_EQ(std::string(log_record.url), url.substr(0, 127));
  EXPECT_EQ(std::string(log_record.referrer), ref.substr(0, 1023));
  EXPECT_EQ(log_record.status, 200);  // the cut fields still end where they ended
  EXPECT_EQ(warnings,
            "Warning: Truncating oversized request field\n"
            "Warning: Truncating oversized referrer field\n");

  ASSERT_EQ(parse(std::string("h - - [01/Jan/1999:10:20:30 +000000] \"GET / HTTP/1.0\" 200 1\n")),
            1);
  EXPECT_STREQ(log_record.date_text, "[01/Jan/1999:10:20:30 +00000");
  EXPECT_EQ(warnings, "Warning: Truncating oversized date field\n");
}

TEST_F(ParserTest, NulAndHighBytes) {
  // A NUL ends the line for the parser: nothing behind it is read.
  std::string with_nul = std::string("h - - ") + date + " \"GET /";
  with_nul.push_back('\0');
  with_nul += "x HTTP/1.0\" 200 1\n";
  EXPECT_EQ(parse(with_nul), 0);
  EXPECT_STREQ(log_record.url, "\"GET ");
  EXPECT_EQ(log_record.status, 0);

  with_nul = std::string("h - - ") + date + " \"GET / HTTP/1.0\" 200 1 \"-\" \"Ag";
  with_nul.push_back('\0');
  with_nul += "ent\"\n";
  ASSERT_EQ(parse(with_nul), 1);
  EXPECT_STREQ(log_record.agent, "\"A");

  const std::string high = "h\xe4\xff\x80";
  ASSERT_EQ(parse(high + " - - " + date + " \"GET /\xfc HTTP/1.0\" 200 1 \"-\" \"\xe9\"\n"), 1);
  EXPECT_EQ(std::string(log_record.host), high);
  EXPECT_STREQ(log_record.url, "\"GET /\xfc HTTP/1.0\"");
  EXPECT_STREQ(log_record.agent, "\"\xe9\"");
}

// Lines built from the bytes the splitter cares about, plus NUL-free noise: every
// field must stay terminated inside its storage (the sanitizers watch the rest).
TEST_F(ParserTest, ArbitraryBytesStayInsideTheFields) {
  std::mt19937 rng(12345);
  const char alphabet[] = " \"()[]/-:x9\n\t\xff";
  for (int round = 0; round < 3000; ++round) {
    const int len = static_cast<int>(rng() % 1500);
    std::string line;
    for (int i = 0; i < len; ++i) {
      unsigned r = rng() % 20;
      line.push_back(r < sizeof alphabet - 1 ? alphabet[r] : static_cast<char>(1 + rng() % 255));
    }
    if (round % 3 == 0) line = std::string("h - - ") + date + " " + line;
    verbosity = 0;  // warnings are not looked at here
    std::memcpy(line_buffer, line.c_str(), line.size() + 1);
    parse_line();
    EXPECT_LT(std::strlen(log_record.host), static_cast<size_t>(host_size));
    EXPECT_LT(std::strlen(log_record.date_text), static_cast<size_t>(date_size));
    EXPECT_LT(std::strlen(log_record.url), static_cast<size_t>(url_size));
    EXPECT_LT(std::strlen(log_record.referrer), static_cast<size_t>(referrer_size));
    EXPECT_LT(std::strlen(log_record.agent), static_cast<size_t>(agent_size));
  }
}

}  // namespace
