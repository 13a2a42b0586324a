// The record step: date check, order, normalisation, clock, rules, counting, groups.
#include "intake/record.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/settings.h"
#include "intake/parser.h"
#include "lang/codes.h"
#include "stats/tallies.h"
#include "stats/model.h"
#include "base/nlist.h"
#include "stats/tables.h"

namespace {

// What the month report saw when it was called.
struct Snapshot {
  // These are copies of the model's running values, taken because the model starts again for the
  // new month once the report returns. A test that looked at the globals afterwards would see the
  // new month's figures.
  int month, year, first_day, last_day;
  uint64_t max_hour_hits, hits_this_hour, sites_today, total_hits;
  uint64_t day_sites[31];
  bool day_table_empty;
};

// The hook is a plain function without arguments, so it leaves its snapshots here at file level.
// reset_state() empties the vector, which lets a test or a loop round expect exactly one report.
std::vector<Snapshot> reports;

// A bucket is a chain of nodes, so the table holds nothing exactly when each chain's head is null.
bool table_empty(const hnode_table& table) {
  for (const hnode* head : table.bucket)
    if (head != nullptr) return false;
  return true;
}

void report_hook() {
  // The values are matched to the members by position, so this list must keep the order in which
  // Snapshot declares them. The empty braces zero day_sites, since an array member can't be
  // initialised from another array; the memcpy below fills it.
  Snapshot s{clock_month,    clock_year,     first_day,   last_day,   max_hour_hits,
             hits_this_hour, sites_today,    total_hits,  {},         table_empty(day_site_table)};
  std::memcpy(s.day_sites, day_sites, sizeof s.day_sites);
  reports.push_back(s);
}

// Walks only the chain that name_hash() picks, so a node linked into another bucket is not found
// even if its name matches. The flag has to match too: a group entry and a plain entry of the same
// name are different nodes, and the default asks for the plain one.
template <typename Node>
const Node* find(const node_table<Node>& table, const char* name, int flag = flag_plain) {
  for (const Node* n = table.bucket[name_hash(name)]; n != nullptr; n = n->next)
    if (std::strcmp(n->name, name) == 0 && n->flag == flag) return n;
  return nullptr;
}

// Builds the bracketed date field, for example "[01/Jan/1999:10:00:00 +0000]" for when(1, "Jan",
// 10). Nothing is range checked, because the tests need impossible dates as well.
std::string when(int day, const char* month, int hour, int minute = 0, int second = 0,
                 int year = 1999) {
  char text[64];
  // The widths are minimums: an hour of -1 comes out as "-1" and the year 12345 keeps its five
  // digits, which shifts everything behind it.
  std::snprintf(text, sizeof text, "[%02d/%s/%04d:%02d:%02d:%02d +0000]", day, month, year, hour,
                minute, second);
  return text;
}

// One log line in parts. The defaults make a record that is counted, so a test sets just the
// fields it is about.
struct Line {
  std::string host = "h.example";
  std::string date = when(1, "Jan", 10);
  // Held without quotes, which text() adds. The referrer and the agent carry their own quotes, so
  // that a test can also write them unquoted.
  std::string request = "GET /a.html HTTP/1.0";
  int status = 200;
  std::string bytes = "100";
  std::string referrer;  // raw field; empty: common format
  std::string agent = "\"A\"";

  std::string text() const {
    std::string t = host + " - - " + date + " \"" + request + "\" " + std::to_string(status) +
                    " " + bytes;
    // An empty referrer drops the agent as well and gives the common format. To send an empty
    // referrer field, a test sets it to a pair of quotes, which is not an empty string.
    if (!referrer.empty()) t += " " + referrer + " " + agent;
    return t + "\n";
  }
};

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_state(); }
  // reset_state() installs the report hook and an alias list that points into patterns, so both
  // pointers are cleared after it. Otherwise the globals would still point at list elements that
  // die with the fixture.
  void TearDown() override {
    reset_state();
    index_alias_list = nullptr;
    month_report = nullptr;
  }

  // Brings the settings, lists and month model back to a known start. Tests that loop over cases
  // also call it between cases, so that no clock, total or pattern carries over.
  void reset_state() {
    settings_reset_defaults();
    // These heads may point into patterns, so they are set to null before the elements are
    // destroyed below.
    for (nlist** list : {&ignore_site_list, &ignore_url_list, &ignore_ref_list, &ignore_agent_list,
                         &include_site_list, &include_url_list, &include_ref_list,
                         &include_agent_list, &group_site_list, &group_url_list, &group_ref_list,
                         &group_agent_list})
      *list = nullptr;
    patterns.clear();
    // Has to come after patterns.clear(), because the alias is itself an element of that deque.
    index_alias_list = pattern("index.");
    reset_month_model();
    good_date_seen = 0;
    record_stamp[0] = '\0';
    month_report = report_hook;
    reports.clear();
  }

  // A one-element pattern list owned by the test.
  nlist* pattern(const char* text) {
    patterns.push_back(nlist{});
    std::snprintf(patterns.back().name, sizeof patterns.back().name, "%s", text);
    return &patterns.back();
  }

  // Runs one line through the same two steps each time: parse_line() on the global buffer, then
  // record_step() on what it parsed. A line that does not parse fails the expectation, so a test's
  // outcome is that of the record step.
  record_outcome feed(const Line& line) {
    const std::string text = line.text();
    std::snprintf(line_buffer, sizeof line_buffer, "%s", text.c_str());
    std::snprintf(line_copy, sizeof line_copy, "%s", text.c_str());
    EXPECT_EQ(parse_line(), 1) << text;
    ::testing::internal::CaptureStderr();
    // Only this call runs under the capture, so messages from the parser do not get into errors,
    // and errors holds the output of the latest feed alone.
    record_outcome outcome = record_step();
    errors = ::testing::internal::GetCapturedStderr();
    return outcome;
  }

  record_outcome feed_at(const std::string& date, const std::string& host = "h.example") {
    Line line;
    line.date = date;
    line.host = host;
    return feed(line);
  }

  // A deque keeps the addresses of its elements when more are pushed at the end. The global lists
  // hold such addresses, and a vector could move the elements away from under them.
  std::deque<nlist> patterns;
  std::string errors;
};

// Each date has one part out of range or, for "oct", a month name in the wrong case. There is no
// reset between them, so a trace left by one refused record would also show in the checks of the
// next.
TEST_F(RecordTest, BadDatesChangeNothing) {
  const std::string dates[] = {
      when(1, "Jan", 10, 60),   when(1, "Jan", 10, 0, 60), when(1, "oct", 10),
      when(0, "Jan", 10),       when(32, "Jan", 10),       when(1, "Jan", -1),
      when(1, "Jan", 10, -1),   when(1, "Jan", 10, 0, -1), when(1, "Jan", 10, 0, 0, -999),
      when(1, "Jan", 10, 0, 0, 12345),
  };
  for (const std::string& date : dates) {
    SCOPED_TRACE(date);
    EXPECT_EQ(feed_at(date), record_bad_date);
    EXPECT_EQ(errors, "Error: Skipping record (bad date)\n");
    EXPECT_EQ(good_date_seen, 0);
    EXPECT_EQ(clock_month, 0);
    EXPECT_EQ(total_hits, 0u);
    // Fourteen zeros are the starting value: the stamp of the last record must not move for a
    // refused one.
    EXPECT_STREQ(last_stamp, "00000000000000");
  }

  // With Debug set the message also quotes the line. line.text() already ends in a newline, so the
  // expected output ends in two.
  Debug = 1;
  Line line;
  line.date = when(1, "Jan", 10, 61);
  EXPECT_EQ(feed(line), record_bad_date);
  EXPECT_EQ(errors, "Error: Skipping record (bad date):\n" + line.text() + "\n");

  // After all the refused records a good one must still be counted. Its stamp is year, month, day,
  // hour, minute and second run together in 14 characters.
  EXPECT_EQ(feed_at(when(31, "Dec", 23, 59, 59)), record_counted);
  EXPECT_EQ(good_date_seen, 1);
  EXPECT_STREQ(record_stamp, "19991231235959");
}

// Dates of the usual form and dates just outside it (read by the general path) give
// the same outcome and stamp whichever way they are read.
TEST_F(RecordTest, DateFormsNearTheUsualOne) {
  struct row {
    const char* date;
    record_outcome outcome;
    const char* stamp;  // when counted
    int hour;
  };
  // The stamp takes the characters of the date as they stand, while the clock uses their numeric
  // value. So ":3 " gives "3 " at the end of the stamp, "+1" stays "+1" but counts in hour 1, and
  // hour 24 stays in the stamp but counts in hour 0.
  const row rows[] = {
      {"[05/Jan/1999:10:20:30 +0000]", record_counted, "19990105102030", 10},
      {"[05/Dec/2024:23:59:59 -0700]", record_counted, "20241205235959", 23},
      {"[05/Jan/1999:10:20:3 +0000]", record_counted, "1999010510203 ", 10},
      {"[05/Jan/1999:10:20:301 +0000]", record_bad_date, "", 0},
      {"[05/Jan/1999:10:60:00 +0000]", record_bad_date, "", 0},
      {"[05/Jan/1999:10:20:60 +0000]", record_bad_date, "", 0},
      {"[05/Jon/1999:10:20:30 +0000]", record_bad_date, "", 0},
      {"[00/Jan/1999:10:20:30 +0000]", record_bad_date, "", 0},
      {"[32/Jan/1999:10:20:30 +0000]", record_bad_date, "", 0},
      {"[05/Jan/1999:24:00:00 +0000]", record_counted, "19990105240000", 0},
      {"[05/Jan/1999:+1:20:30 +0000]", record_counted, "19990105+12030", 1},
      {"[05/Jan/1999]", record_counted, "19990105", 0},  // the rest reads as zeros
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.date);
    // Without a fresh start the 2024 row would set the clock ahead, and the 1999 rows after it
    // would be ignored as out of order. The check for one hit in the hour also needs empty
    // counters.
    reset_state();
    EXPECT_EQ(feed_at(r.date), r.outcome);
    if (r.outcome == record_counted) {
      EXPECT_STREQ(record_stamp, r.stamp);
      EXPECT_EQ(hour_hits[r.hour], 1u);
    }
  }
}

// A day its month does not have is a bad date, in the usual form, in the general one
// (a one-digit second) and in the time key of a merge.
TEST_F(RecordTest, ADayMustExistInItsMonth) {
  struct row {
    int day;
    const char* month;
    int year;
    bool exists;
  };
  // The February rows cover the leap year rule: 2024 divides by 4, 1900 and 2100 divide by 100 but
  // not by 400, and 2000 and year 0 divide by 400. The other months are tried at their last day or
  // one past it.
  const row rows[] = {
      {28, "Feb", 2023, true},  {29, "Feb", 2023, false}, {30, "Feb", 2023, false},
      {29, "Feb", 2024, true},  {30, "Feb", 2024, false}, {29, "Feb", 2000, true},
      {29, "Feb", 1900, false}, {29, "Feb", 2100, false}, {29, "Feb", 0, true},
      {31, "Jan", 2023, true},  {31, "Mar", 2023, true},  {30, "Apr", 2023, true},
      {31, "Apr", 2023, false}, {31, "May", 2023, true},  {31, "Jun", 2023, false},
      {31, "Jul", 2023, true},  {31, "Aug", 2023, true},  {31, "Sep", 2023, false},
      {31, "Oct", 2023, true},  {31, "Nov", 2023, false}, {31, "Dec", 2023, true},
  };
  // Indexed by the row's exists flag: false picks element 0, true picks element 1.
  const record_outcome expected[] = {record_bad_date, record_counted};
  for (const row& r : rows) {
    const std::string usual = when(r.day, r.month, 10, 20, 30, r.year);
    std::string general = usual;
    // find(" +") is the place of the blank behind the seconds, and one before it is their last
    // digit. The shorter field no longer has the usual form and so takes the general path.
    general.erase(general.find(" +") - 1, 1);  // ":30" to ":3"
    for (const std::string& date : {usual, general}) {
      SCOPED_TRACE(date);
      reset_state();
      EXPECT_EQ(feed_at(date), expected[r.exists]);
      EXPECT_EQ(total_hits, r.exists ? 1u : 0u);
      // Room for the 14 characters of the stamp and the closing zero.
      char stamp[15];
      EXPECT_EQ(record_time_stamp(date.c_str(), stamp), r.exists);
    }
  }
}

// The hour is folded to 0 for the clock and the hourly counters, while both stamps keep the 25 and
// the record stays on its own day. Day 5 is counted at index 4, since the day arrays start at 0.
TEST_F(RecordTest, HourAbove23CountsAsHour0) {
  EXPECT_EQ(feed_at(when(5, "Jan", 25, 10)), record_counted);
  EXPECT_STREQ(record_stamp, "19990105251000");
  EXPECT_STREQ(last_stamp, "19990105251000");
  EXPECT_EQ(clock_hour, 0);
  EXPECT_EQ(hour_hits[0], 1u);
  EXPECT_EQ(day_hits[4], 1u);
}

TEST_F(RecordTest, UrlOutOfTheRequest) {
  const struct {
    const char* request;
    const char* url;
  } cases[] = {
      {"-", "-"},
      {"GET", "/"},
      {"/only/a/url", "/"},
      {"GET //a/b HTTP/1.0", "/a/b"},
      {"GET    /x HTTP/1.0", "/x"},
      {"GET /cgi-bin/q?x=1 HTTP/1.0", "/cgi-bin/q"},
      {"GET /docs/index.html HTTP/1.0", "/docs/"},
      {"GET /index.htm HTTP/1.0", "/"},
      {"GET /myindex.html HTTP/1.0", "/myindex.html"},
      {"GET /x/myindex.html/index.html HTTP/1.0", "/x/myindex.html/index.html"},
      {"GET /ii/iindex. HTTP/1.0", "/ii/iindex."},
      {"GET /i/ii/index. HTTP/1.0", "/i/ii/"},
      {"GET /i/index HTTP/1.0", "/i/index"},
      {"GET HTTP://Host.Example/Path HTTP/1.0", "http://Host.Example/Path"},
      {"GET /a%2Fb%7ec HTTP/1.0", "/a/b~c"},
      {"GET /a%20b HTTP/1.0", "/a"},
      {"GET /ABC?u=HTTP://y HTTP/1.0", "/abc"},
      {"GET ?q=1 HTTP/1.0", "/"},
      // A scheme that escapes make, and capitals before a cut with "://" behind it.
      {"GET HTTP:%2F%2FHost/P HTTP/1.0", "http://Host/P"},
      {"GET HTTP:/%2FHost/P HTTP/1.0", "http://Host/P"},
      {"GET /ABC?u=HTTP%3A//y HTTP/1.0", "/abc"},
      {"GET /A%3a%2f%2fB HTTP/1.0", "/a://B"},
      {"GET /A%25B HTTP/1.0", "/A"},
      {"GET /A:/ HTTP/1.0", "/A:/"},
      {"GET /A\"://B HTTP/1.0", "/A"},
      {"GET /X%3A%2F%2FY/index.html HTTP/1.0", "/x://Y/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    Line line;
    line.request = c.request;
    EXPECT_EQ(feed(line), record_counted);
    // The record step rewrites log_record in place, so after feed() this field holds the
    // normalised name and no longer the request.
    EXPECT_STREQ(log_record.url, c.url);
  }
  EXPECT_EQ(find(url_table, "-"), nullptr);  // "-" is counted but gets no entry
  EXPECT_NE(find(url_table, "/a/b"), nullptr);
  // The cases run without a reset and share one date, so each adds one hit, including the "-" that
  // got no entry.
  EXPECT_EQ(total_hits, sizeof cases / sizeof cases[0]);
}

// The names are scanned, moved and hashed sixteen bytes a step: names of every length
// around the blocks, up to the field's end (a request cut at its limit), come out
// whole, and each lands in the chain of its byte-by-byte hash. A query or an index
// alias behind the run is cut off wherever it falls.
TEST_F(RecordTest, UrlsOfEveryLengthAroundTheBlocks) {
  // The cycle has 14 characters against blocks of 16, so a given character falls on a different
  // place from one block to the next. It contains neither a blank nor a '?', so the run ends only
  // where the text behind it says so.
  const std::string letters = "aB3-x_.~Z@9\\q/";
  std::string url = "/";
  for (size_t length = 1; length <= 126; ++length) {
    if (length > 1) url += letters[length % letters.size()];
    for (const char* behind : {" HTTP/1.0", "?Q=1 HTTP/1.0", "/index.html HTTP/1.0", ""}) {
      SCOPED_TRACE(testing::Message() << length << " " << behind);
      Line line;
      line.request = "GET " + url + behind;
      ASSERT_EQ(feed(line), record_counted);
      // "\"GET " and 122 characters fill the field; a leading "//" loses one '/'; the
      // run ends at the blank or the '?'; "index." behind a '/' is cut off.
      std::string want = (url + behind).substr(0, 122);
      // The expected name is worked out in the order that matters: field limit first, then the
      // slash, the end of the run and the alias. With a url of 115 characters, "/index." just fits
      // into the 122 and the alias is cut; with 120 only "/i" is left, which is no alias and
      // stays.
      if (want.compare(0, 2, "//") == 0) want.erase(0, 1);
      want = want.substr(0, want.find_first_of(" ?"));
      const size_t alias = want.find("index.");
      if (alias != std::string::npos && (alias == 0 || want[alias - 1] == '/')) want.resize(alias);
      if (want.empty()) want = "/";
      EXPECT_EQ(std::string(log_record.url), want);
      EXPECT_NE(find(url_table, want.c_str()), nullptr);
    }
  }
}

// The referrer's run, its small scheme and host and its move behind the quote at every
// length around the blocks, past the 255 it is cut to, and up to the field's end; the
// host's small letters and hash at every length it can have.
TEST_F(RecordTest, ReferrersAndHostsOfEveryLengthAroundTheBlocks) {
  // Steps by one up to 300, which passes the cut at 255, and then by 73, which ends exactly on
  // 1030.
  for (size_t length = 0; length <= 1030; length += length < 300 ? 1 : 73) {
    SCOPED_TRACE(length);
    std::string path;
    for (size_t i = 0; i < length; ++i) path += "aZ9/.-"[i % 6];
    // The scheme, host and first slash take 17 characters, so a path of up to 238 fits whole and
    // one of 239 loses its last character. The path keeps its capitals; only the part in front of
    // it is made small.
    const std::string want = ("http://www.x.com/" + path).substr(0, 255);
    Line line;
    line.referrer = "\"HTTP://WWW.X.com/" + path + "\"";
    ASSERT_EQ(feed(line), record_counted);
    EXPECT_EQ(std::string(log_record.referrer), want);
    EXPECT_NE(find(ref_table, want.c_str()), nullptr);
  }
  std::string host;
  // Stops one short of host_size, which leaves room for the closing zero.
  for (size_t length = 1; length < host_size; ++length) {
    SCOPED_TRACE(length);
    host += "Ab9.-Z"[length % 6];
    std::string want = host;
    // Lower-cased here one character at a time, as a check that is independent of the block-wise
    // code. The cast is needed because tolower() is undefined for negative values other than EOF.
    for (char& c : want) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Line line;
    line.host = host;
    ASSERT_EQ(feed(line), record_counted);
    EXPECT_EQ(std::string(log_record.host), want);
    EXPECT_NE(find(site_table, want.c_str()), nullptr);
    EXPECT_NE(find(day_site_table, want.c_str()), nullptr);
  }
}

// The usual date form is recognised on two blocks of the field at once: every place of
// a date of that form, changed to a digit, a letter, each separator and a blank, gives
// the outcome and stamp that the general path gives.
TEST_F(RecordTest, EveryPlaceOfTheUsualDateForm) {
  const std::string usual = "[05/Jan/1999:10:20:30 +0000]";
  // Place 0 is the '[' and place 22 the '+' of the zone; the zone's digits are not varied. Some
  // changes still leave a valid date, such as a 7 at place 2, which makes it day 07.
  for (size_t place = 0; place <= 22; ++place) {
    for (char c : std::string("7x:/ [")) {
      std::string date = usual;
      date[place] = c;
      SCOPED_TRACE(date);
      // The record is filled by hand and given straight to record_prepare(), so the damaged date
      // reaches it without passing through the parser.
      LogRecord rec;
      parse_notes notes;
      clear_record(rec, notes);
      std::snprintf(rec.date_text, sizeof rec.date_text, "%s", date.c_str());
      // Before record_prepare() runs, this field holds the raw request with its opening quote, and
      // the preparation turns it into the name.
      std::snprintf(rec.url, sizeof rec.url, "%s", "\"GET / HTTP/1.0\"");
      record_prep prep;
      record_prepare(rec, prep);
      char stamp[15];
      const bool general = record_time_stamp(rec.date_text, stamp);
      EXPECT_EQ(prep.date_ok, general);
      // The stamps are compared only when both ways accept the date; for a refused date the result
      // alone has to agree.
      if (general && prep.date_ok) {
        EXPECT_STREQ(prep.stamp, stamp);
      }
    }
  }
}

TEST_F(RecordTest, ReferrerNormalised) {
  TopReferrers = 0;  // keep the normalised text as it is
  const std::string long_ref = "http://h/" + std::string(291, 'p');
  // A scheme of http in any case is made small together with the host, even without the slashes;
  // ftp is left as it is. A field whose text is used up, like "%" or "?x", becomes "-", but a
  // field that was empty from the start stays empty.
  const struct {
    std::string field;
    std::string want;
  } cases[] = {
      {"\"HTTP://WWW.X.COM/Path\"", "http://www.x.com/Path"},
      {"\"Http:WWW.X/Y\"", "http:www.x/Y"},
      {"\"ftp://X.Y/Z\"", "ftp://X.Y/Z"},
      {"\"-\"", "-"},
      {"\"http://a.b/c?q=1\"", "http://a.b/c"},
      {"\"http://A.B/x%41%20y\"", "http://a.b/xA"},
      {"\"HTTP:%2F%2FWWW.X/Y\"", "http://www.x/Y"},
      {"\"%\"", "-"},
      {"\"?x\"", "-"},
      {"\"\"", ""},
      {"\"" + long_ref + "\"", long_ref.substr(0, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    Line line;
    line.referrer = c.field;
    EXPECT_EQ(feed(line), record_counted);
    EXPECT_EQ(std::string(log_record.referrer), c.want);
  }
  // With TopReferrers at 0 the referrers are still normalised but get no entries in the table.
  EXPECT_EQ(total_refs, 0u);
}

TEST_F(RecordTest, NamesInTheTables) {
  Line line;
  line.host = "WWW.Example.COM";
  line.referrer = "\"-\"";
  line.agent = "\"Agent/1 (X)\"";
  EXPECT_EQ(feed(line), record_counted);
  EXPECT_NE(find(site_table, "www.example.com"), nullptr);
  EXPECT_NE(find(day_site_table, "www.example.com"), nullptr);
  // The field itself stays "-"; only the table entry gets the longer name.
  EXPECT_NE(find(ref_table, "- (Direct Request)"), nullptr);
  EXPECT_NE(find(agent_table, "Agent/1 (X)"), nullptr);

  line.agent = "(x; y)";  // unquoted, in parentheses
  EXPECT_EQ(feed(line), record_counted);
  EXPECT_NE(find(agent_table, "x; y"), nullptr);

  MangleAgents = 1;
  line.agent = "\"Mozilla/4.0 (compatible; MSIE 4.01; Windows 98)\"";
  EXPECT_EQ(feed(line), record_counted);
  EXPECT_NE(find(agent_table, "MSIE 4.01 (Windows 98)"), nullptr);

  // No referrer field, or no agent, gives no entry.
  EXPECT_EQ(feed(Line{}), record_counted);
  // The three lines with a referrer all sent "-", which makes one entry, while their agents were
  // stored under three different names.
  EXPECT_EQ(total_refs, 1u);
  EXPECT_EQ(total_agents, 3u);
}

TEST_F(RecordTest, StatusDecidesFilesAndUrls) {
  Line ok, not_modified, missing;
  ok.request = "GET /ok HTTP/1.0";
  not_modified.request = "GET /nm HTTP/1.0";
  not_modified.status = 304;
  not_modified.bytes = "50";
  missing.request = "GET /missing HTTP/1.0";
  missing.status = 404;
  missing.bytes = "25";
  // Bytes are added up for all three records, 100 + 50 + 25 = 175, but only the 200 counts as a
  // file. The 200 and the 304 get url entries and the 404 does not.
  for (const Line* l : {&ok, &not_modified, &missing}) EXPECT_EQ(feed(*l), record_counted);

  EXPECT_NE(find(url_table, "/ok"), nullptr);
  EXPECT_NE(find(url_table, "/nm"), nullptr);
  EXPECT_EQ(find(url_table, "/missing"), nullptr);
  EXPECT_EQ(total_urls, 2u);
  EXPECT_EQ(total_hits, 3u);
  EXPECT_EQ(total_files, 1u);
  EXPECT_EQ(total_bytes, 175.0);
  EXPECT_EQ(day_hits[0], 3u);
  EXPECT_EQ(day_files[0], 1u);
  EXPECT_EQ(day_bytes[0], 175.0);
  EXPECT_EQ(hour_hits[10], 3u);
  EXPECT_EQ(hour_files[10], 1u);
  EXPECT_EQ(hour_bytes[10], 175.0);
  EXPECT_EQ(hits_this_hour, 3u);
  EXPECT_EQ(response_table[response_index(404)].count, 1u);
  EXPECT_EQ(response_table[response_index(200)].count, 1u);
  const hnode* site = find(site_table, "h.example");
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->count, 3u);
  EXPECT_EQ(site->files, 1u);
  EXPECT_EQ(site->bytes, 175.0);
  EXPECT_EQ(total_sites, 1u);
  EXPECT_EQ(sites_today, 1u);
}

// Order is judged by the hour: 9:59 after 10:30 is ignored, while 10:15 is still counted. That
// late record must not pull last_stamp back, so it stays at 10:30:00 until the 11:05 record.
TEST_F(RecordTest, OrderWithinAndAcrossHours) {
  EXPECT_EQ(feed_at(when(1, "Jan", 10, 30)), record_counted);
  EXPECT_EQ(feed_at(when(1, "Jan", 9, 59, 59)), record_ignored);
  EXPECT_EQ(feed_at(when(1, "Jan", 10, 15)), record_counted);
  EXPECT_STREQ(last_stamp, "19990101103000");
  EXPECT_EQ(feed_at(when(1, "Jan", 11, 5)), record_counted);
  EXPECT_STREQ(last_stamp, "19990101110500");
  EXPECT_EQ(total_hits, 3u);
  // The maximum is brought up to date when an hour closes. The 11:05 record closed hour 10 with
  // its two hits.
  EXPECT_EQ(max_hour_hits, 2u);
}

// While after_restore is set, records up to and including last_stamp are taken as already counted.
// So 10:30:00 itself is ignored, the flag survives that, and 10:30:01 is the first to be counted
// and clears it.
TEST_F(RecordTest, RestoredState) {
  after_restore = 1;
  clock_year = 1999;
  clock_month = 1;
  clock_day = 1;
  clock_hour = 10;
  std::strcpy(last_stamp, "19990101103000");
  EXPECT_EQ(feed_at(when(1, "Jan", 10, 30)), record_ignored);
  EXPECT_EQ(feed_at(when(1, "Jan", 9)), record_ignored);
  EXPECT_EQ(after_restore, 1);
  EXPECT_EQ(feed_at(when(1, "Jan", 10, 30, 1)), record_counted);
  EXPECT_EQ(after_restore, 0);
  EXPECT_EQ(total_hits, 1u);
  // From here on only the hour counts.
  EXPECT_EQ(feed_at(when(1, "Jan", 10, 0)), record_counted);
  EXPECT_TRUE(reports.empty());
}

TEST_F(RecordTest, RestoredMonthEndsWithoutReport) {
  after_restore = 1;
  clock_year = 1999;
  clock_month = 1;
  clock_day = 31;
  clock_hour = 22;
  std::strcpy(last_stamp, "19990131220000");
  total_hits = 50;
  hits_this_hour = 7;
  sites_today = 3;
  // A host left over from the restored day, so that the check at the end can see that the day's
  // table was emptied.
  hnode_add("old.example", flag_plain, 1, 0, 0, sites_today, day_site_table);

  // The first record after the restore already lies in a new month. The restored totals are
  // dropped without calling the report, and the model starts again with this record as its first.
  EXPECT_EQ(feed_at(when(2, "Feb", 8, 15)), record_counted);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(clock_month, 2);
  EXPECT_EQ(clock_day, 2);
  EXPECT_EQ(clock_hour, 8);
  EXPECT_EQ(first_day, 2);
  EXPECT_EQ(last_day, 2);
  EXPECT_STREQ(last_stamp, "19990202081500");
  EXPECT_EQ(total_hits, 1u);
  EXPECT_EQ(hits_this_hour, 1u);
  // The restored hour had 7 hits, but it belonged to the old month and must not raise the new
  // month's maximum.
  EXPECT_EQ(max_hour_hits, 0u);
  EXPECT_EQ(sites_today, 1u);
  EXPECT_EQ(find(day_site_table, "old.example"), nullptr);
}

TEST_F(RecordTest, IgnoredRecordStillMovesTheClock) {
  ignore_site_list = pattern("bot");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(feed_at(when(5, "Jan", 10)), record_counted);

  // Ignored, yet it closes hour 10 with its 3 hits and opens hour 11 with none.
  EXPECT_EQ(feed_at(when(5, "Jan", 11), "bot.example"), record_ignored);
  EXPECT_EQ(max_hour_hits, 3u);
  EXPECT_EQ(hits_this_hour, 0u);

  // Closes day 5, whose three records came from one host, so index 4 gets 1 site. The ignored host
  // itself is not counted as a site of day 6.
  EXPECT_EQ(feed_at(when(6, "Jan", 11), "bot.example"), record_ignored);
  EXPECT_EQ(day_sites[4], 1u);
  EXPECT_EQ(sites_today, 0u);
  EXPECT_EQ(last_day, 6);

  // Even an ignored record ends the month: the report sees the 3 hits of January, and February
  // begins with no hits at all.
  EXPECT_EQ(feed_at(when(1, "Feb", 0), "bot.example"), record_ignored);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].month, 1);
  EXPECT_EQ(reports[0].total_hits, 3u);
  EXPECT_EQ(clock_month, 2);
  EXPECT_EQ(total_hits, 0u);
}

TEST_F(RecordTest, IncludeBeatsIgnore) {
  ignore_site_list = pattern("*");
  include_agent_list = pattern("Good*");
  Line line;
  line.referrer = "\"-\"";
  line.agent = "\"GoodBot/1\"";
  EXPECT_EQ(feed(line), record_counted);
  line.agent = "\"Other\"";
  EXPECT_EQ(feed(line), record_ignored);

  ignore_site_list = nullptr;
  // The pattern has no '*' and still catches "/private/x". The include rule for agents is still in
  // force here, but the agent is now "Other", so it doesn't rescue the record.
  ignore_url_list = pattern("/private");
  line.request = "GET /private/x HTTP/1.0";
  EXPECT_EQ(feed(line), record_ignored);
  ignore_url_list = nullptr;
  ignore_ref_list = pattern("-");  // the normalised referrer, before the table rewrites it
  EXPECT_EQ(feed(line), record_ignored);
  EXPECT_EQ(total_hits, 1u);
}

// An include rule of any kind lets through a record that an ignore rule catches, and
// only the records it names.
TEST_F(RecordTest, IncludeOfEachKindBeatsIgnore) {
  const struct {
    const char* what;
    // The address of the list's head, so that one loop can set whichever global list the case is
    // about.
    nlist** include;
    const char* pattern;
    std::function<void(Line&)> name_it;
  } cases[] = {
      {"site", &include_site_list, "*.keep.example", [](Line& l) { l.host = "a.keep.example"; }},
      {"url", &include_url_list, "/keep*", [](Line& l) { l.request = "GET /keep/x HTTP/1.0"; }},
      {"referrer", &include_ref_list, "friend",
       [](Line& l) { l.referrer = "\"http://friend.example/\""; }},
      {"agent", &include_agent_list, "Good*", [](Line& l) { l.agent = "\"GoodBot/1\""; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_state();
    ignore_site_list = pattern("*");
    *c.include = pattern(c.pattern);
    Line other;
    other.referrer = "\"http://other.example/\"";
    other.agent = "\"Other\"";
    // Copied from the other line and changed in one field only, so that nothing but this field can
    // make the include rule match.
    Line named = other;
    c.name_it(named);
    EXPECT_EQ(feed(other), record_ignored);
    EXPECT_EQ(feed(named), record_counted);
    // Sent again after the record that was let through, to show that a match does not carry over
    // to the next record.
    EXPECT_EQ(feed(other), record_ignored);
    EXPECT_EQ(total_hits, 1u);
  }
}

TEST_F(RecordTest, GroupsCollectBesideThePlainEntries) {
  // With both settings at 0 no plain referrer or agent entries are made, but the groups must be
  // counted all the same. The totals below count plain entries only and so stay 0.
  TopReferrers = 0;
  TopAgents = 0;
  group_url_list = pattern("/docs/*");
  group_site_list = pattern("*.example");
  group_ref_list = pattern("example");
  group_agent_list = pattern("Mozilla*");
  Line line;
  line.request = "GET /docs/a HTTP/1.0";
  line.status = 404;
  line.referrer = "\"http://www.example.org/\"";
  line.agent = "\"Mozilla/4.0\"";
  EXPECT_EQ(feed(line), record_counted);

  EXPECT_NE(find(url_table, "/docs/*", flag_group), nullptr);  // whatever the status
  EXPECT_EQ(total_urls, 0u);
  const hnode* group = find(site_table, "*.example", flag_group);
  ASSERT_NE(group, nullptr);
  // The 404 is no file, but its 100 bytes still go to the group.
  EXPECT_EQ(group->files, 0u);
  EXPECT_EQ(group->bytes, 100.0);
  // A site group lives in the month's table only; in the day's table it would be mistaken for one
  // more host of that day.
  EXPECT_EQ(find(day_site_table, "*.example", flag_group), nullptr);
  EXPECT_NE(find(ref_table, "example", flag_group), nullptr);
  EXPECT_EQ(total_refs, 0u);
  EXPECT_NE(find(agent_table, "Mozilla*", flag_group), nullptr);
  EXPECT_EQ(total_agents, 0u);
  EXPECT_EQ(total_sites, 1u);
}

// A referrer group that starts with '-' is stored under the direct request name. The line is fed
// twice because a pattern overwritten with that name would no longer match "-xyz" the second time,
// and the count would stop at 1.
TEST_F(RecordTest, DashReferrerGroupKeepsItsPattern) {
  TopReferrers = 0;
  group_ref_list = pattern("-x");
  Line line;
  line.referrer = "\"-xyz\"";
  EXPECT_EQ(feed(line), record_counted);
  EXPECT_EQ(feed(line), record_counted);
  EXPECT_STREQ(group_ref_list->name, "-x");
  const rnode* group = find(ref_table, "- (Direct Request)", flag_group);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->count, 2u);
}

// A new month closes the old month's hour and day whatever their numbers and leaves
// the old month's last day alone; a continuous log gives the usual figures.
TEST_F(RecordTest, MonthBoundaries) {
  // In the first case the day and hour numbers are equal on both sides, so code that compared only
  // those would miss the change. In the second, the later day number must not become the last day
  // of January.
  const struct {
    const char* name;
    std::string before, after;
    int old_last_day, day_index, new_day;
  } cases[] = {
      {"same day and hour numbers", when(5, "Jan", 10), when(5, "Feb", 10), 5, 4, 5},
      {"gap to a later day number", when(5, "Jan", 10), when(20, "Feb", 10), 5, 4, 20},
      {"continuous", when(31, "Jan", 23, 59), when(1, "Feb", 0), 31, 30, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_state();
    // Two hosts in the same hour give the old month 2 sites on its day and an hourly maximum of 2.
    EXPECT_EQ(feed_at(c.before, "a"), record_counted);
    EXPECT_EQ(feed_at(c.before, "b"), record_counted);
    EXPECT_EQ(feed_at(c.after, "c"), record_counted);

    ASSERT_EQ(reports.size(), 1u);
    const Snapshot& s = reports[0];
    EXPECT_EQ(s.month, 1);
    EXPECT_EQ(s.year, 1999);
    EXPECT_EQ(s.first_day, c.old_last_day);
    EXPECT_EQ(s.last_day, c.old_last_day);
    EXPECT_EQ(s.max_hour_hits, 2u);
    EXPECT_EQ(s.day_sites[c.day_index], 2u);
    // The hour and the day are closed before the hook runs, so their counts have already gone into
    // max_hour_hits and day_sites and the running values are back at 0.
    EXPECT_EQ(s.hits_this_hour, 0u);
    EXPECT_EQ(s.sites_today, 0u);
    EXPECT_TRUE(s.day_table_empty);
    EXPECT_EQ(s.total_hits, 2u);

    EXPECT_EQ(clock_month, 2);
    EXPECT_EQ(first_day, c.new_day);
    EXPECT_EQ(last_day, c.new_day);
    EXPECT_EQ(total_hits, 1u);
    EXPECT_EQ(hits_this_hour, 1u);
    EXPECT_EQ(max_hour_hits, 0u);
    EXPECT_EQ(sites_today, 1u);
    // In the first case this is also the new record's own day. It is still 0 because a day's sites
    // are written when the day closes.
    EXPECT_EQ(day_sites[c.day_index], 0u);
    EXPECT_EQ(day_hits[c.new_day - 1], 1u);
  }
}

}  // namespace

// A record's prepared names and keys do not depend on the records prepared before it
// on the same thread: a run of lines with repeated, nearly repeated (capitals, one
// character more) and changed names, and a shortening level changed between two equal
// agents, gives for each line what a thread that prepares only that line gives.
TEST_F(RecordTest, PreparedNamesDoNotDependOnTheLineBefore) {
  // Owns copies of the names, since the record they are taken from is local to prepare() and gone
  // when it returns.
  struct Prepared {
    std::string host, url, referrer, agent;
    name_key keys[4];
  };
  auto prepare = [](const std::string& text, int level) {
    // The level is a global setting, so it is set on each call, before record_prepare() shortens
    // the agent.
    MangleAgents = level;
    char line[line_size];
    std::snprintf(line, sizeof line, "%s", text.c_str());
    LogRecord rec;
    parse_notes notes;
    EXPECT_EQ(parse_fields(line, rec, notes), 1) << text;
    record_prep prep;
    record_prepare(rec, prep);
    EXPECT_TRUE(prep.date_ok);
    return Prepared{rec.host, rec.url, rec.referrer, rec.agent,
                    {prep.host_key, prep.url_key, prep.referrer_key, prep.agent_key}};
  };
  const std::string msie = "\"Mozilla/4.0 (compatible; MSIE 4.01; Windows 98)\"";
  // Neighbouring rows are equal or differ in one respect, so a result wrongly reused from the row
  // before would show. The third row changes only capitals and the level, the fifth only the level
  // from 1 to 3, and the sixth drops the last letter of the host.
  const struct {
    const char* host;
    const char* referrer;
    std::string agent;
    int level;
  } rows[] = {
      {"A.example", "\"HTTP://X.COM/a\"", msie, 0},
      {"A.example", "\"HTTP://X.COM/a\"", msie, 0},
      {"a.example", "\"http://x.com/a\"", msie, 1},
      {"a.example", "\"http://x.com/a\"", msie, 1},
      {"a.example", "\"http://x.com/a\"", msie, 3},
      {"a.exampl", "\"http://x.com/\"", "\"Mozilla/4.0\"", 3},
      {"a.examplee", "\"-\"", "(x; y)", 0},
      {"a.examplee", "\"-\"", "(x; y)", 0},
      {"a.example", "\"\"", "\"\"", 0},
      {"a.example", "\"\"", "\"\"", 0},
  };
  for (const auto& row : rows) {
    Line line;
    line.host = row.host;
    line.referrer = row.referrer;
    line.agent = row.agent;
    const std::string text = line.text();
    SCOPED_TRACE(text + " level " + std::to_string(row.level));
    const Prepared got = prepare(text, row.level);
    Prepared alone;
    // A new thread has prepared no line before, so its result serves as the reference. The join
    // comes at once, so the two calls do not overlap on the global level and alone is complete
    // before it is compared.
    std::thread([&] { alone = prepare(text, row.level); }).join();
    EXPECT_EQ(got.host, alone.host);
    EXPECT_EQ(got.url, alone.url);
    EXPECT_EQ(got.referrer, alone.referrer);
    EXPECT_EQ(got.agent, alone.agent);
    // The keys stand in the order host, url, referrer, agent, and a failure prints the index of
    // the one that differs.
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(got.keys[k].hash, alone.keys[k].hash) << k;
      EXPECT_EQ(got.keys[k].length, alone.keys[k].length) << k;
      EXPECT_EQ(got.keys[k].cut, alone.keys[k].cut) << k;
    }
  }
}
