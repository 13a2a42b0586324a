// The format reader: what a format string compiles to or is refused for, how a line is
// read by it (field ends, quotes and escapes, the site behind a proxy, the virtual
// host, the request from its parts), and that the combined preset reads combined lines
// exactly as the built-in reader does, cut fields and their notes included.
#include "intake/log_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/nlist.h"
#include "base/settings.h"
#include "intake/parser.h"
#include "intake/record.h"

namespace {

// Tables of format strings and log lines are run through the format compiler and the line reader
// and compared with expected values. A compiled object holds the outcome of one compilation;
// read_with uses it to read one line into prefilled buffers, while read_builtin sends a line
// through parse_fields, and both return a read_result that the tests compare field by field. Some
// state is global: parse_fields chooses its reader by log_format_active and active_format, and the
// accounting of a record consults virtual_host_list. The tests that set the flag and the list put
// them back so that later tests start from the defaults.
constexpr const char* combined =
    "%h %l %u %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-Agent}i\"";

// Compiles in its constructor, so that the format, the error and the verdict of one call stay
// together. The tests look at error for a refused string and read lines with format once ok is
// true.
struct compiled {
  log_format format;
  format_error error;
  bool ok = false;
  explicit compiled(const char* text) { ok = log_format_compile(text, format, error); }
};

TEST(LogFormatCompile, RefusedStringsNameTheirProblem) {
  struct refusal {
    const char* text;
    format_problem problem;
    // The offending piece as it stands in the format, from its percent sign on. It is empty where
    // the string as a whole is at fault: no time, no request, or too long.
    const char* directive;
  };
  // Three good fields and 70 more, 220 characters in all, each set apart by a blank, so that only
  // the amount can be the reason for the refusal. The string must outlive cases, which keeps its
  // c_str() pointer.
  const std::string many_fields = [] {
    std::string s = "%h %t \"%r\"";
    for (int i = 0; i < 70; ++i) s += " %D";
    return s;
  }();
  // Two fields with no literal between them are refused because nothing shows where the first
  // ends, and the second is the one named: "%h%l" reports "%l". A time directive that is present
  // but unusable reports time_format with its text, not no_time; "%d/%b/%Y" alone falls under this
  // as it lacks the time of day. Method and protocol without a path do not make a request.
  const refusal cases[] = {
      {"%h %Z %t \"%r\"", format_problem::unknown_directive, "%Z"},
      {"%h %t \"%r\" %{X}^tx", format_problem::unknown_directive, "%{X}^tx"},
      {"%h [%{%Y-%m-%d %H:%M:%S}t] \"%r\"", format_problem::time_format, "%{%Y-%m-%d %H:%M:%S}t"},
      {"%h %{sec}t \"%r\"", format_problem::time_format, "%{sec}t"},
      {"%h %l %u \"%r\" %>s %b", format_problem::no_time, ""},
      {"%h %l %u [%{%d/%b/%Y}t] \"%r\"", format_problem::time_format, "%{%d/%b/%Y}t"},
      {"%h %t %m %H %>s", format_problem::no_request, ""},
      {"%h%l %t \"%r\"", format_problem::adjacent_fields, "%l"},
      {"%h %t \"%r\" %>s%b", format_problem::adjacent_fields, "%b"},
      {"%h %t \"%r\" %", format_problem::unfinished, "%"},
      {"%h %t \"%r\" %{Referer", format_problem::unfinished, "%{Referer"},
      {"%h %t \"%r\" %>", format_problem::unfinished, "%>"},
      {many_fields.c_str(), format_problem::too_long, ""},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.text);
    const compiled f(c.text);
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.error.problem, c.problem);
    EXPECT_STREQ(f.error.directive, c.directive);
  }
}

TEST(LogFormatCompile, AcceptsApacheSyntax) {
  // The spelled-out rows each hold a time and either %r or a path, since a string without them
  // would be refused whatever else it shows. %U%q is the one pair accepted without a literal
  // between its fields. The last row is a quoted string with escaped quotes and a nickname after
  // it, as in an Apache configuration line.
  for (const char* text : {
           "common", "combined", "vhost_combined", "vhost_common",
           "[%{%d/%b/%Y:%H:%M:%S %z}t] %h \"%r\"",
           "%h [%{begin:%d/%b/%Y:%H:%M:%S %z}t] \"%r\"",
           "%{c}a %a %A %B %C %D %e %f %I %k %L %n %o %P %R %S %T %X %x %c %t %U%q 100%%",
           "%h %t \"%m %U%q %H\" %<s %400,501{User-agent}i %!200{Referer}i %{Trailer}^ti",
           "\"%h %l %u %t \\\"%r\\\" %>s %b\" common",
       }) {
    SCOPED_TRACE(text);
    const compiled f(text);
    EXPECT_TRUE(f.ok) << static_cast<int>(f.error.problem) << " " << f.error.directive;
  }
}

// One line read by one format; line_in_place shows the line afterwards.
struct read_result {
  // 1 when the line matched, 0 when it did not.
  int shaped = 0;
  LogRecord rec{};
  parse_notes notes;
  // Copied by the length of the input and not up to the first NUL, so a terminator written into
  // the middle of the line shows up as a difference.
  std::string line_in_place;
};

// The text must fit in line_size together with its terminator. It is copied by length, so a NUL
// inside it reaches the reader as part of the line.
read_result read_with(const char* format_text, const std::string& text) {
  const compiled f(format_text);
  EXPECT_TRUE(f.ok) << format_text;
  read_result r;
  std::memset(&r.rec, 'Z', sizeof r.rec);  // stale bytes must not leak in
  char line[line_size];
  // Filled with letters so that a reader running past the terminator meets text and gives a wrong
  // result, where zeros would hide the mistake.
  std::memset(line, 'Y', sizeof line);
  std::memcpy(line, text.data(), text.size());
  line[text.size()] = '\0';
  r.shaped = log_format_read(f.format, line, r.rec, r.notes);
  r.line_in_place.assign(line, text.size());
  return r;
}

TEST(LogFormatRead, FieldsOfEachKind) {
  struct reading {
    const char* what;
    const char* format;
    const char* line;
    // The host comes bare, but the date keeps its brackets and the request its quotes, even where
    // the format spells the brackets as literals or the request is put together from parts.
    const char* host, *date, *url;
    // 0 when the format has no status field; bytes is likewise 0 without a size field, and also
    // for a size logged as "-".
    int status;
    unsigned long bytes;
    const char* referrer, *agent, *vhost;
  };
  // With both %s and %>s the final status counts, so "301 404" gives 404. GET, /p?q=1 and HTTP/1.1
  // are joined to one quoted request; with only the path, the missing method still leaves its
  // blank, giving " /p" in quotes. A quote ends a field only if it is unescaped and the format's
  // next literal follows: in "GET /a"b HTTP/1.1" the one after /a is followed by b, so the field
  // goes on. A doubled backslash is one escaped backslash, and the quote after it does close the
  // field.
  const reading cases[] = {
      {"vhost_combined", "vhost_combined",
       "WWW.Example.COM:443 192.0.2.1 - - [01/Mar/2024:10:00:00 +0100] \"GET /a HTTP/1.1\" 200 "
       "512 \"-\" \"curl/8\"\n",
       "192.0.2.1", "[01/Mar/2024:10:00:00 +0100]", "\"GET /a HTTP/1.1\"", 200, 512, "\"-\"",
       "\"curl/8\"", "www.example.com"},
      {"vhost_common, bytes -", "vhost_common",
       "shop.example 192.0.2.2 - bob [01/Mar/2024:10:00:00 +0000] \"POST /buy HTTP/1.0\" 302 -\n",
       "192.0.2.2", "[01/Mar/2024:10:00:00 +0000]", "\"POST /buy HTTP/1.0\"", 302, 0, "", "",
       "shop.example"},
      {"%D and %T after the agent", "%h %l %u %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-Agent}i\" %D %T",
       "192.0.2.3 - - [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\" 200 7 \"http://r.example/\" "
       "\"A (x; y)\" 123456 0\n",
       "192.0.2.3", "[01/Mar/2024:10:00:00 +0000]", "\"GET / HTTP/1.1\"", 200, 7,
       "\"http://r.example/\"", "\"A (x; y)\"", ""},
      {"%D %T before the request, %s and %>s", "%h %D %T %t %s %>s \"%r\" %O",
       "192.0.2.4 99 0 [01/Mar/2024:10:00:00 +0000] 301 404 \"GET /x HTTP/1.1\" 1\n", "192.0.2.4",
       "[01/Mar/2024:10:00:00 +0000]", "\"GET /x HTTP/1.1\"", 404, 1, "", "", ""},
      {"request from its parts", "%a %t %m %U%q %H %>s",
       "192.0.2.5 [01/Mar/2024:10:00:00 +0000] GET /p?q=1 HTTP/1.1 200\n", "192.0.2.5",
       "[01/Mar/2024:10:00:00 +0000]", "\"GET /p?q=1 HTTP/1.1\"", 200, 0, "", "", ""},
      {"no query, path last", "%a %t %U%q", "192.0.2.6 [01/Mar/2024:10:00:00 +0000] /p\n",
       "192.0.2.6", "[01/Mar/2024:10:00:00 +0000]", "\" /p\"", 0, 0, "", "", ""},
      {"time in the default format of %{...}t", "%h [%{%d/%b/%Y:%H:%M:%S %z}t] \"%r\" %>s",
       "192.0.2.7 [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\" 200\r\n", "192.0.2.7",
       "[01/Mar/2024:10:00:00 +0000]", "\"GET / HTTP/1.1\"", 200, 0, "", "", ""},
      {"escaped quotes stay in their field", combined,
       "192.0.2.8 - - [01/Mar/2024:10:00:00 +0000] \"GET /a\\\"b HTTP/1.1\" 200 1 \"-\" "
       "\"say \\\"hi\\\" \\\\\"\n",
       "192.0.2.8", "[01/Mar/2024:10:00:00 +0000]", "\"GET /a\\\"b HTTP/1.1\"", 200, 1, "\"-\"",
       "\"say \\\"hi\\\" \\\\\"", ""},
      {"an unescaped quote inside, the literal decides", combined,
       "192.0.2.9 - - [01/Mar/2024:10:00:00 +0000] \"GET /a\"b HTTP/1.1\" 200 1 \"-\" \"x\"y\"\n",
       "192.0.2.9", "[01/Mar/2024:10:00:00 +0000]", "\"GET /a\"b HTTP/1.1\"", 200, 1, "\"-\"",
       "\"x\"y\"", ""},
      {"Apache's quoted configuration form", "\"%h %t \\\"%r\\\" %>s\" nickname",
       "192.0.2.10 [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.0\" 204\n", "192.0.2.10",
       "[01/Mar/2024:10:00:00 +0000]", "\"GET / HTTP/1.0\"", 204, 0, "", "", ""},
      {"a format of its own that begins with a quote", "\"%{X-Forwarded-For}i\" %l %t \"%r\"",
       "\"198.51.100.4\" - [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.0\"\n", "198.51.100.4",
       "[01/Mar/2024:10:00:00 +0000]", "\"GET / HTTP/1.0\"", 0, 0, "", "", ""},
      {"%B", "%h %t \"%r\" %>s %B", "192.0.2.11 [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\" 200 1234\n",
       "192.0.2.11", "[01/Mar/2024:10:00:00 +0000]", "\"GET / HTTP/1.1\"", 200, 1234, "", "", ""},
      {"tabs between the fields", "%h\\t%t\\t\"%r\"\\t%>s\\t%b",
       "192.0.2.12\t[01/Mar/2024:10:00:00 +0000]\t\"GET / HTTP/1.1\"\t200\t5\n", "192.0.2.12",
       "[01/Mar/2024:10:00:00 +0000]", "\"GET / HTTP/1.1\"", 200, 5, "", "", ""},
      {"a literal after the last field", "%h %t \"%r\" [%>s]",
       "192.0.2.13 [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\" [204]\n", "192.0.2.13",
       "[01/Mar/2024:10:00:00 +0000]", "\"GET / HTTP/1.1\"", 204, 0, "", "", ""},
      {"a CR before the newline, path last", "%a %t %U%q", "192.0.2.14 [01/Mar/2024:10:00:00 +0000] /p\r\n",
       "192.0.2.14", "[01/Mar/2024:10:00:00 +0000]", "\" /p\"", 0, 0, "", "", ""},
      {"a CR without a newline, path last", "%a %t %U%q", "192.0.2.15 [01/Mar/2024:10:00:00 +0000] /q\r",
       "192.0.2.15", "[01/Mar/2024:10:00:00 +0000]", "\" /q\"", 0, 0, "", "", ""},
      {"a CR before the newline, agent last", combined,
       "192.0.2.16 - - [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\" 200 3 \"-\" \"A\"\r\n", "192.0.2.16",
       "[01/Mar/2024:10:00:00 +0000]", "\"GET / HTTP/1.1\"", 200, 3, "\"-\"", "\"A\"", ""},
  };
  for (const reading& c : cases) {
    SCOPED_TRACE(c.what);
    const read_result r = read_with(c.format, c.line);
    // Stops the test here because the record of an unmatched line may still be all fill bytes,
    // with no terminator to end the string comparisons below.
    ASSERT_EQ(r.shaped, 1);
    EXPECT_STREQ(r.rec.host, c.host);
    EXPECT_STREQ(r.rec.date_text, c.date);
    EXPECT_STREQ(r.rec.url, c.url);
    EXPECT_EQ(r.rec.status, c.status);
    EXPECT_EQ(r.rec.bytes, c.bytes);
    EXPECT_STREQ(r.rec.referrer, c.referrer);
    EXPECT_STREQ(r.rec.agent, c.agent);
    EXPECT_STREQ(r.rec.vhost, c.vhost);
    EXPECT_EQ(r.notes.truncated, 0);
    // When no field is cut, the line comes back byte for byte, its CR and newline included.
    EXPECT_EQ(r.line_in_place, c.line);
  }
}

// A field given twice in a format: the first is the one read.
TEST(LogFormatRead, TheFirstOfTwoFieldsOfAKindIsRead) {
  const std::string date = "[01/Mar/2024:10:00:00 +0000]";
  const std::string request = "\"GET / HTTP/1.1\"";
  struct twice {
    const char* format;
    std::string line;
    const char* host, *date;
    int status;
    unsigned long bytes;
    const char* referrer;
  };
  // What counts is the kind of field, not its spelling: %h and %a both give the host, %b, %B and
  // %O the size, and header names match in either case. So "200 404 7 9" under "%>s %>s %b %B"
  // reads as status 200 and 7 bytes.
  const twice cases[] = {
      {"%h %a %t \"%r\"", "192.0.2.1 10.0.0.1 " + date + " " + request + "\n", "192.0.2.1",
       date.c_str(), 0, 0, ""},
      {"%a %h %t \"%r\"", "192.0.2.2 10.0.0.1 " + date + " " + request + "\n", "192.0.2.2",
       date.c_str(), 0, 0, ""},
      {"%h %t %t \"%r\"", "192.0.2.3 " + date + " [02/Mar/2024:11:00:00 +0000] " + request + "\n",
       "192.0.2.3", date.c_str(), 0, 0, ""},
      {"%h %t \"%r\" %>s %>s %b %B", "192.0.2.4 " + date + " " + request + " 200 404 7 9\n", "192.0.2.4",
       date.c_str(), 200, 7, ""},
      {"%h %t \"%r\" %O %b", "192.0.2.5 " + date + " " + request + " 11 12\n", "192.0.2.5", date.c_str(), 0,
       11, ""},
      {"%h %t \"%r\" \"%{Referer}i\" \"%{referer}i\"",
       "192.0.2.6 " + date + " " + request + " \"http://a.example/\" \"http://b.example/\"\n", "192.0.2.6",
       date.c_str(), 0, 0, "\"http://a.example/\""},
  };
  for (const twice& c : cases) {
    SCOPED_TRACE(c.format);
    const read_result r = read_with(c.format, c.line);
    ASSERT_EQ(r.shaped, 1);
    EXPECT_STREQ(r.rec.host, c.host);
    EXPECT_STREQ(r.rec.date_text, c.date);
    EXPECT_STREQ(r.rec.url, request.c_str());
    EXPECT_EQ(r.rec.status, c.status);
    EXPECT_EQ(r.rec.bytes, c.bytes);
    EXPECT_STREQ(r.rec.referrer, c.referrer);
  }
}

TEST(LogFormatRead, SiteBehindAProxy) {
  const char* format = "%h %l %u %t \"%r\" %>s %b \"%{X-Forwarded-For}i\"";
  struct proxied {
    const char* forwarded;
    const char* site;
  };
  const proxied cases[] = {
      {"203.0.113.7, 10.0.0.2, 10.0.0.1", "203.0.113.7"},
      {"  203.0.113.8  ,10.0.0.1", "203.0.113.8"},
      {"203.0.113.9:51234", "203.0.113.9"},
      {"client.example:8080, 10.0.0.1", "client.example"},
      {"[2001:db8::1]:443, 10.0.0.1", "2001:db8::1"},
      {"[2001:db8::2]", "2001:db8::2"},
      {"2001:db8::3, 10.0.0.1", "2001:db8::3"},
      {"-", "10.0.0.1"},
      {"", "10.0.0.1"},
      {" , 203.0.113.1", "10.0.0.1"},
  };
  for (const proxied& c : cases) {
    SCOPED_TRACE(c.forwarded);
    const std::string line = std::string("10.0.0.1 - - [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\" 200 5 \"") +
                             c.forwarded + "\"\n";
    const read_result r = read_with(format, line);
    ASSERT_EQ(r.shaped, 1);
    EXPECT_STREQ(r.rec.host, c.site);
  }
  // Before the address in the format, and without one.
  EXPECT_STREQ(read_with("%{x-forwarded-for}i %h %t \"%r\"",
                         "198.51.100.1 10.0.0.1 [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\"\n")
                   .rec.host,
               "198.51.100.1");
  // With no address field to fall back on, a "-" leaves the host empty instead of storing the
  // dash.
  EXPECT_STREQ(read_with("%{X-Forwarded-For}i %t \"%r\"", "- [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\"\n")
                   .rec.host,
               "");
}

TEST(LogFormatRead, LinesThatDoNotMatchAreLeftAsTheyWere) {
  const char* good = "192.0.2.1 - - [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\" 200 1 \"-\" \"A\"\n";
  struct mismatch {
    const char* what;
    const char* format;
    std::string line;
  };
  // The rows fail at different depths, from the first field to the text after the last. In the NUL
  // row the byte replaces the "r" of "Mar", so the line keeps its length and what follows the NUL
  // is compared too.
  const mismatch cases[] = {
      {"common line for combined", combined,
       "192.0.2.1 - - [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\" 200 1\n"},
      {"text after the last field", combined, std::string(good, std::strlen(good) - 1) + " extra\n"},
      {"agent without its closing quote", combined,
       "192.0.2.1 - - [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\" 200 1 \"-\" \"A\n"},
      {"no bracket at the time", combined,
       "192.0.2.1 - - 01/Mar/2024:10:00:00 +0000 \"GET / HTTP/1.1\" 200 1 \"-\" \"A\"\n"},
      {"time without its bracket's end", combined, "192.0.2.1 - - [01/Mar/2024:10:00:00 +0000\n"},
      {"two blanks before the request", combined,
       "192.0.2.1 - - [01/Mar/2024:10:00:00 +0000]  \"GET / HTTP/1.1\" 200 1 \"-\" \"A\"\n"},
      {"a date without its shape", "%h %t \"%r\"", "192.0.2.1 [x] \"GET / HTTP/1.1\"\n"},
      {"literal text differs", "vhost_combined", good},
      {"text after a literal after the last field", "%h %t \"%r\" [%>s]",
       "192.0.2.1 [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\" [204] x\n"},
      {"a blank where the format has a tab", "%h\\t%t \"%r\"",
       "192.0.2.1 [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\"\n"},
      {"empty line", combined, "\n"},
      {"NUL inside the line", combined, std::string(good, 20) + std::string(1, '\0') + (good + 21)},
  };
  for (const mismatch& c : cases) {
    SCOPED_TRACE(c.what);
    const read_result r = read_with(c.format, c.line);
    EXPECT_EQ(r.shaped, 0);
    EXPECT_EQ(r.notes.truncated, 0);
    // A reader that wrote terminators while still matching would fail here on the rows that break
    // off late, such as the one with extra text at its end.
    EXPECT_EQ(r.line_in_place, c.line);
  }
}

// The built-in reader's record and notes for one combined line.
read_result read_builtin(const std::string& text) {
  read_result r;
  std::memset(&r.rec, 'Z', sizeof r.rec);
  char line[line_size];
  // The same size limit as in read_with applies; the longest row passed in is over 1,400 bytes.
  std::memcpy(line, text.data(), text.size());
  line[text.size()] = '\0';
  // Reads with the built-in reader only while log_format_active is false; once it is set, the same
  // call goes through active_format. The preset test relies on this and calls the helper once each
  // way.
  r.shaped = parse_fields(line, r.rec, r.notes);
  r.line_in_place.assign(line, text.size());
  return r;
}

// Splits a noted field out of the line as print_parse_notes shows it with Debug.
std::string noted_field(const read_result& r, int field) {
  // start holds offsets into the line, and the text runs from there to the first NUL or the end of
  // the line. Call it only for a field whose bit is set in truncated.
  return std::string(r.line_in_place.c_str() + r.notes.start[field]);
}

TEST(LogFormatRead, CombinedPresetReadsAsTheBuiltInReader) {
  const std::string date = " - - [01/Mar/2024:10:00:00 +0000] ";
  // Ordinary lines come first, then values at the limits: a size of 99999999999, which does not
  // fit in 32 bits, and fields too long for the record. The expected result is whatever the
  // built-in reader makes of each line, so no values are written out here. The 90-letter agent
  // adds nothing to the count of noted fields.
  const std::string lines[] = {
      "192.0.2.1" + date + "\"GET /index.html HTTP/1.1\" 200 1043 \"http://www.example.com/\" "
                           "\"Mozilla/5.0 (X11; Linux x86_64)\"\n",
      "host.example.org" + date + "\"GET /docs/ HTTP/1.0\" 304 - \"-\" \"Lynx/2.8.9\"\n",
      "192.0.2.2" + date + "\"-\" 408 0 \"-\" \"-\"\n",
      "192.0.2.3" + date + "\"GET / HTTP/1.1\" 200 99999999999 \"-\" \"" + std::string(90, 'a') + "\"\n",
      std::string(70, 'h') + date + "\"GET /" + std::string(200, 'u') + " HTTP/1.1\" 200 1 \"http://" +
          std::string(1100, 'r') + "\" \"A\"\n",
      "192.0.2.4 - - [01/Mar/2024:10:00:00 +0000 extra] \"GET / HTTP/1.1\" 200 1 \"-\" \"A\"\n",
  };
  const compiled f("combined");
  ASSERT_TRUE(f.ok);
  int noted = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line.substr(0, 60));
    // Has to come before the flag is set, or both readings would go through the format and agree
    // trivially.
    const read_result want = read_builtin(line);
    log_format_active = true;
    active_format = f.format;
    const read_result got = read_builtin(line);  // parse_fields, now through the format
    // Cleared before the assertions, since a failing ASSERT leaves the test at once and later
    // tests would then read through this format.
    log_format_active = false;
    ASSERT_EQ(want.shaped, 1);
    ASSERT_EQ(got.shaped, 1);
    EXPECT_STREQ(got.rec.host, want.rec.host);
    EXPECT_STREQ(got.rec.date_text, want.rec.date_text);
    EXPECT_STREQ(got.rec.url, want.rec.url);
    EXPECT_EQ(got.rec.status, want.rec.status);
    EXPECT_EQ(got.rec.bytes, want.rec.bytes);
    EXPECT_STREQ(got.rec.referrer, want.rec.referrer);
    EXPECT_STREQ(got.rec.agent, want.rec.agent);
    EXPECT_EQ(got.notes.truncated, want.notes.truncated);
    for (int field = 0; field < 4; ++field) {
      // One bit per field, numbered like the entries of start. The masks were compared just above,
      // so a bit set in want should be set in got as well.
      if (want.notes.truncated & (1u << field)) {
        EXPECT_EQ(noted_field(got, field), noted_field(want, field)) << field;
        ++noted;
      }
    }
  }
  // Guards against an empty check: if the long fields were no longer cut, the loop above would
  // compare nothing and still pass.
  EXPECT_EQ(noted, 4);  // host, request and referrer of one line, the date of another
}

TEST(LogFormatRead, VirtualHostRulesLeaveOtherHostsOut) {
  const compiled f("vhost_common");
  ASSERT_TRUE(f.ok);
  // From here on, records of hosts other than this one are to be ignored. The list is global,
  // hence the nlist_free at the end.
  nlist_add("www.example.com", &virtual_host_list);
  // A line of another host is ignored before its date is even looked at.
  const read_result other = read_with("vhost_common", "other.example 192.0.2.1 - - [41/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\" 200 1\n");
  ASSERT_EQ(other.shaped, 1);
  // A copy, because other is const and the steps below take a record they may change.
  LogRecord rec = other.rec;
  record_prep prep;
  // Must run before record_account, which takes the prep filled here.
  record_prepare(rec, prep);
  // Day 41 does not exist, so getting record_ignored and not a complaint about the date shows that
  // the host was checked first.
  EXPECT_EQ(record_account(rec, prep), record_ignored);
  nlist_free(&virtual_host_list);
}

}  // namespace
