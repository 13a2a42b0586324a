// The incremental state file: the exact layout written, a full round trip of the
// month's store, every refusal of a damaged file (with the store back at its start-up
// values), names that need care (tabs, blanks, over-long), and saves that fail.
#include "persist/state.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "lang/catalogue.h"
#include "persist/persist_fixture.h"
#include "stats/agent_kinds.h"
#include "stats/positions.h"
#include "stats/missing.h"
#include "stats/visits.h"

namespace persist_test {
namespace {

using StateTest = PersistTest;

// Counts the nodes chained in all the buckets, whatever their flag, so hidden and group entries
// are included. After populate_full_month the url table gives 3: one plain, one hidden and one
// group entry.
template <typename Node>
size_t entry_count(const node_table<Node>& table) {
  size_t n = 0;
  for (int b = 0; b < hash_buckets; ++b)
    for (const Node* p = table.bucket[b]; p != nullptr; p = p->next) ++n;
  return n;
}

// Seventeen significant digits are enough to tell any two doubles apart, so equal strings here
// mean equal doubles. That lets byte totals be compared as text inside dump_store without a
// tolerance.
std::string num(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Flattens a site table to one "name|flag|count|files|bytes" string for each entry. The result is
// sorted because the order of a bucket's chain is not kept across a save and restore, so two
// tables with the same content would otherwise compare unequal.
std::vector<std::string> sorted_entries(const hnode_table& table) {
  std::vector<std::string> out;
  for (int b = 0; b < hash_buckets; ++b)
    for (const hnode* n = table.bucket[b]; n != nullptr; n = n->next)
      out.push_back(std::string(n->name) + "|" + std::to_string(n->flag) + "|" +
                    std::to_string(n->count) + "|" + std::to_string(n->files) + "|" +
                    num(n->bytes));
  std::sort(out.begin(), out.end());
  return out;
}

// The url form of the above: a unode is listed as "name|flag|count|bytes", with no files field.
// The flag is part of the string, so a plain and a group entry of the same name stay two distinct
// lines.
std::vector<std::string> sorted_entries(const unode_table& table) {
  std::vector<std::string> out;
  for (int b = 0; b < hash_buckets; ++b)
    for (const unode* n = table.bucket[b]; n != nullptr; n = n->next)
      out.push_back(std::string(n->name) + "|" + std::to_string(n->flag) + "|" +
                    std::to_string(n->count) + "|" + num(n->bytes));
  std::sort(out.begin(), out.end());
  return out;
}

// Lists name, flag and count only, which suits referrers and agents and also the unode tables
// whose bytes the tests add as 0 (entry pages, missing and failing pages). A template keeps it
// usable for each of those node types.
template <typename Node>
std::vector<std::string> sorted_counts(const node_table<Node>& table) {
  std::vector<std::string> out;
  for (int b = 0; b < hash_buckets; ++b)
    for (const Node* n = table.bucket[b]; n != nullptr; n = n->next)
      out.push_back(std::string(n->name) + "|" + std::to_string(n->flag) + "|" +
                    std::to_string(n->count));
  std::sort(out.begin(), out.end());
  return out;
}

// Finds an entry by exact name, passing over group entries, because a group may share its name
// with a plain entry: populate_full_month adds "a.example.com" both ways. Returns nullptr when no
// such entry exists, so callers assert on the result before using it.
template <typename Node>
const Node* find_entry(const node_table<Node>& table, const char* name) {
  for (const Node* head : table.bucket)
    for (const Node* n = head; n != nullptr; n = n->next)
      if (std::strcmp(n->name, name) == 0 && n->flag != flag_group) return n;
  return nullptr;
}

// Everything the state file carries, in a form that compares with one EXPECT_EQ.
// Leaves out last_stamp, after_restore and the count of the last response entry,
// which a restore sets on its own terms.
std::vector<std::string> dump_store() {
  // Each value gets a label, so a failed comparison of two dumps names the field that differs. A
  // new field of the state file has to be added here as well, or the round-trip tests will not
  // notice its loss.
  std::vector<std::string> out;
  auto add = [&out](const std::string& label, const std::string& value) {
    out.push_back(label + "=" + value);
  };
  add("clock", std::to_string(clock_year) + "/" + std::to_string(clock_month) + "/" +
                   std::to_string(clock_day) + " " + std::to_string(clock_hour) + ":" +
                   std::to_string(clock_min) + ":" + std::to_string(clock_sec));
  add("totals", std::to_string(total_hits) + " " + std::to_string(total_files) + " " +
                    std::to_string(total_sites) + " " + std::to_string(total_urls) + " " +
                    std::to_string(total_refs) + " " + std::to_string(total_agents) + " " +
                    num(total_bytes));
  add("trackers", std::to_string(sites_today) + " " + std::to_string(hits_this_hour) + " " +
                      std::to_string(max_hour_hits) + " " + std::to_string(first_day) + " " +
                      std::to_string(last_day));
  for (int d = 0; d < 31; ++d)
    add("day" + std::to_string(d + 1), std::to_string(day_hits[d]) + " " +
                                           std::to_string(day_files[d]) + " " +
                                           num(day_bytes[d]) + " " +
                                           std::to_string(day_sites[d]));
  for (int h = 0; h < 24; ++h)
    add("hour" + std::to_string(h), std::to_string(hour_hits[h]) + " " +
                                        std::to_string(hour_files[h]) + " " +
                                        num(hour_bytes[h]));
  // Stops at 40, one short of the table: the entry at index 40 is not written to the file and
  // comes back as 0, so including it would make a full month differ from its own restore.
  for (int r = 0; r < 40; ++r)
    add("response" + std::to_string(r), std::to_string(response_table[r].count));
  for (const auto& e : sorted_entries(site_table)) add("site", e);
  for (const auto& e : sorted_entries(day_site_table)) add("day_site", e);
  for (const auto& e : sorted_entries(url_table)) add("url", e);
  for (const auto& e : sorted_counts(ref_table)) add("ref", e);
  for (const auto& e : sorted_counts(agent_table)) add("agent", e);
  return out;
}

// Copies the name into a writable local buffer and passes that to rnode_add. The ASSERT returns
// from this helper only, so after a failed add the caller carries on and the test fails at its
// end.
void add_ref(const char* name, int flag, uint64_t count) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, "%s", name);
  ASSERT_EQ(rnode_add(buffer, flag, count, discard_count, ref_table), 0);
}

// A month in progress with every kind of value: counters beyond 2^32 up to the
// largest the file takes, byte totals far beyond 2^32, hidden and group entries, a group entry sharing a plain entry's name,
// names with tabs and blanks, and chains of several entries per bucket.
void populate_full_month() {
  // Sets the model's variables directly instead of feeding log records, so each value is known
  // exactly. The clock must lie in the ranges the restore accepts (month 1 to 12, hour 0 to 23 and
  // so on), or the saved file would be refused with error 2.
  clock_year = 1999;
  clock_month = 3;
  clock_day = 14;
  clock_hour = 23;
  clock_min = 59;
  clock_sec = 58;
  // Deliberately unlike the clock, which stands at 23:59:58. The restore builds last_stamp from
  // the clock, so RoundTripRestoresTheWholeMonth can tell a rebuilt stamp from one carried over.
  std::snprintf(last_stamp, sizeof last_stamp, "%s", "19990314230001");
  first_day = 2;
  last_day = 14;
  // This is 2^63 - 1, the largest counter the restore takes; the damaged-file cases show 2^63
  // being refused.
  total_hits = 9223372036854775807u;
  total_files = 123;
  total_sites = 3004;
  total_urls = 2;
  total_refs = 2;
  total_agents = 2;
  total_bytes = 6442450944123.0;
  sites_today = 2;
  hits_this_hour = 17;
  max_hour_hits = 4294967296u;
  // The fields of a day get different multiples of d, so a restore that swapped two columns or
  // shifted by a day would show. Day 4, at index 3, has 10 hits, 3 files, 6 sites and 5000000003
  // bytes.
  for (int d = 0; d < 31; ++d) {
    day_hits[d] = 3 * d + 1;
    day_files[d] = d;
    day_sites[d] = 2 * d;
    day_bytes[d] = 5e9 + d;
  }
  for (int h = 0; h < 24; ++h) {
    hour_hits[h] = 7 * h;
    hour_files[h] = h;
    // Byte totals are doubles and may pass the 64-bit integer range: hour 2 already stands at
    // 2^64. From hour 1 on, the 3 is smaller than the gap between neighbouring doubles and rounds
    // away, so it survives only in hour 0.
    hour_bytes[h] = 9223372036854775808.0 * h + 3;
  }
  for (int r = 0; r < response_count; ++r) response_table[r].count = 100 + r;

  // The adds count into discard_count, so the totals set by hand above stay as they are. Both the
  // count and the files of this entry lie beyond 32 bits.
  ASSERT_EQ(hnode_add("a.example.com", 0, 5000000000u, 4294967296u, 5000000000.0, discard_count,
                      site_table),
            0);
  // The same name again, now with flag 2, has to remain a separate entry through save and restore
  // instead of being merged into the plain one.
  ASSERT_EQ(hnode_add("a.example.com", 2, 1, 1, 10, discard_count, site_table), 0);
  ASSERT_EQ(hnode_add("tab\thost", 0, 2, 1, 300, discard_count, site_table), 0);
  ASSERT_EQ(hnode_add("hidden.example.com", 1, 3, 3, 1000, discard_count, site_table), 0);
  ASSERT_EQ(hnode_add("AOL users", 2, 5, 4, 12345, discard_count, site_table), 0);
  // Three thousand names make chains of several entries certain to be exercised, and make the file
  // much larger than the 4096 bytes that FailedSaveKeepsThePreviousFile allows.
  for (int i = 0; i < 3000; ++i) {
    std::string name = "h" + std::to_string(i) + ".example.net";
    ASSERT_EQ(hnode_add(name.c_str(), 0, i + 1, i, 1024.0 * i, discard_count, site_table), 0);
  }
  ASSERT_EQ(hnode_add("a.example.com", 0, 4, 3, 100, discard_count, day_site_table), 0);
  ASSERT_EQ(hnode_add("tab\thost", 0, 1, 0, 7, discard_count, day_site_table), 0);
  ASSERT_EQ(unode_add("/index.html", 0, 7, 9e12, discard_count, url_table), 0);
  ASSERT_EQ(unode_add("/private/", 1, 2, 20, discard_count, url_table), 0);
  ASSERT_EQ(unode_add("/cgi-bin/*", 2, 3, 30, discard_count, url_table), 0);
  add_ref("http://ref.example.org/x", 0, 5);
  add_ref("-", 0, 3);
  add_ref("*.example.org", 2, 4);
  ASSERT_EQ(anode_add("Mozilla/4.0 (compatible; MSIE 4.01; Windows 98)", 0, 6, discard_count,
                      agent_table),
            0);
  ASSERT_EQ(anode_add("Lynx", 1, 2, discard_count, agent_table), 0);
}

// Splits text into lines that keep their newline, so join(lines_of(text)) gives back the same text
// byte for byte. A last line without a newline is kept too: "a\nb" becomes "a\n" and "b". Empty
// text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // With no newline left, end is set to the last character, so the substr below takes the whole
    // rest and the next start equals the size, which ends the loop.
    if (end == std::string::npos) end = text.size() - 1;
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

// Reads the file anew on each call, so the lines show what is on disk now. The tests edit this
// vector by index and write it back through join.
std::vector<std::string> file_lines(const std::string& path) { return lines_of(read_file(path)); }

// Adds no separators, since each line brings its own newline. A replacement line given by a test
// must therefore end in "\n", or it would run into the line after it.
std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line;
  return text;
}

// Describes the store as a fresh run has it. The days of the month begin at 1, not 0, and the
// stamp is fourteen zeros. The checks are EXPECTs, so one call reports all the leftovers of a
// partly undone restore together.
void expect_start_up_state() {
  EXPECT_EQ(clock_year, 0);
  EXPECT_EQ(clock_month, 0);
  EXPECT_EQ(clock_day, 0);
  EXPECT_EQ(clock_hour, 0);
  EXPECT_EQ(clock_min, 0);
  EXPECT_EQ(clock_sec, 0);
  EXPECT_STREQ(last_stamp, "00000000000000");
  EXPECT_EQ(after_restore, 0);
  EXPECT_EQ(sites_today, 0u);
  EXPECT_EQ(hits_this_hour, 0u);
  EXPECT_EQ(max_hour_hits, 0u);
  EXPECT_EQ(total_hits, 0u);
  EXPECT_EQ(total_sites, 0u);
  EXPECT_EQ(total_bytes, 0.0);
  EXPECT_EQ(first_day, 1);
  EXPECT_EQ(last_day, 1);
  for (int d = 0; d < 31; ++d) EXPECT_EQ(day_hits[d], 0u);
  for (int h = 0; h < 24; ++h) EXPECT_EQ(hour_hits[h], 0u);
  for (int r = 0; r < response_count; ++r) EXPECT_EQ(response_table[r].count, 0u);
  EXPECT_EQ(entry_count(site_table), 0u);
  EXPECT_EQ(entry_count(day_site_table), 0u);
  EXPECT_EQ(entry_count(url_table), 0u);
  EXPECT_EQ(entry_count(ref_table), 0u);
  EXPECT_EQ(entry_count(agent_table), 0u);
}

// Fixes the file byte for byte, so a change to a column, a head line or the rounding shows up here
// even if save and restore still agree with each other. State files of earlier runs depend on this
// layout staying readable.
TEST_F(StateTest, WritesTheExactLayout) {
  verbosity = 2;
  clock_year = 1999;
  clock_month = 3;
  clock_day = 4;
  clock_hour = 5;
  clock_min = 6;
  clock_sec = 7;
  total_hits = 5;
  total_files = 3;
  total_sites = 1;
  total_urls = 1;
  total_refs = 1;
  total_agents = 1;
  total_bytes = 5000000000.0;
  sites_today = 1;
  hits_this_hour = 2;
  max_hour_hits = 3;
  first_day = 4;
  last_day = 4;
  day_hits[3] = 5;
  day_files[3] = 3;
  // Carries a fraction on purpose: the day line below expects 5000000000, so byte totals are
  // written as whole numbers.
  day_bytes[3] = 5000000000.4;
  day_sites[3] = 1;
  hour_hits[5] = 5;
  hour_files[5] = 3;
  hour_bytes[5] = 5000000000.0;
  response_table[3].count = 3;
  response_table[39].count = 2;
  response_table[40].count = 9;  // last entry: not kept
  ASSERT_EQ(hnode_add("a.example.com", 0, 5, 3, 5e9, discard_count, site_table), 0);
  ASSERT_EQ(hnode_add("a.example.com", 0, 5, 3, 5e9, discard_count, day_site_table), 0);
  ASSERT_EQ(unode_add("/x", 0, 3, 4000, discard_count, url_table), 0);
  add_ref("-", 0, 2);
  ASSERT_EQ(anode_add("Lynx/2.8", 0, 5, discard_count, agent_table), 0);

  testing::internal::CaptureStdout();
  ASSERT_EQ(state_save(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string(msg_saving_run_data) + " [03/04/1999 05:06:07]\n");

  // The head gives the date as month/day/year, while the clock line starts with the year. The
  // totals line runs hits, files, sites, urls, referrers, agents, bytes; the next one sites today,
  // hits this hour, highest hour, first day, last day.
  std::string want =
      "# Tallyvane V1.22-06 Incremental Data - 03/04/1999 05:06:07\n"
      "1999 3 4 5 6 7\n"
      "5 3 1 1 1 1 5000000000\n"
      "1 2 3 4 4\n";
  // Days are numbered from 1 here but stored from index 0, so day_hits[3] appears on the fourth
  // day line. A day's columns are hits, files, bytes, sites, with the bytes before the sites.
  for (int d = 1; d <= 31; ++d) want += d == 4 ? "5 3 5000000000 1\n" : "0 0 0 0\n";
  // Hours count from 0, so hour_hits[5] is the sixth of these lines, with the columns hits, files,
  // bytes.
  for (int h = 0; h < 24; ++h) want += h == 5 ? "5 3 5000000000\n" : "0 0 0\n";
  // Forty bare counts. The 9 put in response_table[40] must appear nowhere in the file.
  for (int r = 0; r < 40; ++r) want += r == 3 ? "3\n" : r == 39 ? "2\n" : "0\n";
  want +=
      "# -sites- (monthly)\n"
      "a.example.com 0 5 3 5000000000\n"
      "# End Of Table - sites (monthly)\n"
      "# -sites- (daily)\n"
      "a.example.com 0 5 3 5000000000\n"
      "# End Of Table - sites (daily)\n"
      "# -urls- \n"
      "/x\n"
      "0 3 0 4000\n"
      "# End Of Table - urls\n"
      "# -referrers- \n"
      "- (Direct Request)\n"
      "0 2\n"
      "# End Of Table - referrers\n"
      "# -agents- \n"
      "Lynx/2.8\n"
      "0 5\n"
      "# End Of Table - agents\n"
      "# -positions- 0\n"
      "# End Of Table - positions\n";
  EXPECT_EQ(read_file("tallyvane.current"), want);
  // The finished file is the directory's only entry, so a save leaves no working file behind.
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"tallyvane.current"});
}

// Saves a full month, empties the store, restores it and compares the two dumps; then saves once
// more and compares the two files. The first half shows that nothing is lost in reading, the
// second that a restored month writes the same content again.
TEST_F(StateTest, RoundTripRestoresTheWholeMonth) {
  verbosity = 2;
  populate_full_month();
  // Taken before the save, so a save that altered the store would also show as a difference later.
  const std::vector<std::string> before = dump_store();
  ASSERT_EQ(state_save(), 0);
  const std::string first_file = read_file("tallyvane.current");

  reset_store();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(state_restore(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string(msg_reading_run_data) + " tallyvane.current\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  EXPECT_EQ(dump_store(), before);
  // The restore marks the store as resumed from a file and sets the stamp from the clock line:
  // 1999 3 14 23 59 58 becomes "19990314235958", not the "19990314230001" that was set before the
  // save.
  EXPECT_EQ(after_restore, 1);
  EXPECT_STREQ(last_stamp, "19990314235958");
  EXPECT_EQ(response_table[40].count, 0u);

  // Saved again, the file holds the same lines; only the order within a bucket differs.
  ASSERT_EQ(state_save(), 0);
  std::vector<std::string> again = file_lines("tallyvane.current");
  std::vector<std::string> first = lines_of(first_file);
  ASSERT_EQ(again.size(), first.size());
  // The first 99 lines have fixed places and are compared in order: head, clock, totals and
  // trackers make 4, then come 31 days, 24 hours and 40 response counts. The table sections start
  // after them and are compared sorted.
  EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + 99),
            std::vector<std::string>(first.begin(), first.begin() + 99));
  std::sort(again.begin(), again.end());
  std::sort(first.begin(), first.end());
  EXPECT_EQ(again, first);
}

// The totals decide here, not the tables: with total_refs and total_agents at 0 the entries still
// in both tables are left out. The head and end lines are written all the same, because the
// restore expects the sections in their order.
TEST_F(StateTest, ReferrersAndAgentsAreSavedOnlyWhenCounted) {
  populate_full_month();
  total_refs = 0;
  total_agents = 0;
  ASSERT_EQ(state_save(), 0);
  std::string text = read_file("tallyvane.current");
  EXPECT_NE(text.find("# -referrers- \n# End Of Table - referrers\n"
                      "# -agents- \n# End Of Table - agents\n"),
            std::string::npos);

  reset_store();
  ASSERT_EQ(state_restore(), 0);
  EXPECT_EQ(entry_count(ref_table), 0u);
  EXPECT_EQ(entry_count(agent_table), 0u);
  // The urls are unaffected by the two zero totals: the plain, the hidden and the group entry all
  // return.
  EXPECT_EQ(entry_count(url_table), 3u);
}

// A first run has no state file, so the restore returns 0 and leaves the start-up values. The
// message is informational, which is why verbosity is raised to 2 from the fixture's 1.
TEST_F(StateTest, MissingFileIsNoError) {
  verbosity = 2;
  testing::internal::CaptureStdout();
  EXPECT_EQ(state_restore(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(msg_run_data_not_found) + "\n");
  expect_start_up_state();
}

// Returns the index of the first line that starts with prefix; rfind with position 0 tests the
// start alone. A function with a result cannot use ASSERT, so a missing line is recorded as a
// failure and 0 is returned, which is a usable index as long as the file has a line.
int find_line(const std::vector<std::string>& lines, const std::string& prefix) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  ADD_FAILURE() << "no line " << prefix;
  return 0;
}

// Damages a copy of a valid file in one place and expects the restore to refuse it
// with the step's number, leaving the store as it was at start-up.
TEST_F(StateTest, DamagedFilesAreRefusedWithTheirStepNumber) {
  // One valid file is made up front and each case damages a fresh copy of its lines, so the cases
  // do not build on each other.
  populate_full_month();
  ASSERT_EQ(state_save(), 0);
  const std::vector<std::string> valid = file_lines("tallyvane.current");

  using lines_t = std::vector<std::string>;
  // These four helpers each return a function that does the damage later, when the case runs. The
  // inner lambdas capture by value, because the arguments of the outer call are gone by then.
  // cut_at(n) keeps the first n lines, so cut_at(0) leaves an empty file.
  auto cut_at = [](int n) { return [n](lines_t& l) { l.resize(n); }; };
  auto set_line = [](int n, const char* text) { return [n, text](lines_t& l) { l[n] = text; }; };
  // Cuts relative to a section head. With offset 2 the head and the first name stay, and the file
  // ends where that name's number line should follow.
  auto cut_before = [](const char* prefix, int offset = 0) {
    return [prefix, offset](lines_t& l) { l.resize(find_line(l, prefix) + offset); };
  };
  // Replaces a line counted from a section head: offset 0 is the head itself. In the site sections
  // offset 1 is the first entry; in the url, referrer and agent sections offset 1 is a name and
  // offset 2 its number line.
  auto set_after = [](const char* prefix, int offset, const char* text) {
    return [prefix, offset, text](lines_t& l) { l[find_line(l, prefix) + offset] = text; };
  };
  // Indexes of the first day, hour and response line, counted from 0: 4 leading lines, then 4 + 31
  // = 35 and 35 + 24 = 59. The head of the monthly sites follows at 59 + 40 = 99. A change to the
  // layout has to be carried over here.
  constexpr int day1 = 4, hour0 = 35, response0 = 59;

  // The error number is the step that failed: 1 head, 2 clock, 3 totals, 4 trackers, 5 days, 6
  // hours, 7 responses, 8 and 9 monthly and daily sites, 10 urls, 11 referrers, 12 agents. A file
  // cut exactly between two steps fails with the number of the later one.
  struct Case {
    const char* what;
    int error;
    std::function<void(lines_t&)> damage;
  } cases[] = {
      {"empty file", 1, cut_at(0)},
      {"foreign head line", 1, set_line(0, "# Another Program V1.0\n")},
      {"cut after the head", 2, cut_at(1)},
      {"clock month 13", 2, set_line(1, "1999 13 14 23 59 58\n")},
      {"clock month 0", 2, set_line(1, "1999 0 14 23 59 58\n")},
      {"clock day 0", 2, set_line(1, "1999 3 0 23 59 58\n")},
      {"clock day 32", 2, set_line(1, "1999 3 32 23 59 58\n")},
      {"clock hour 24", 2, set_line(1, "1999 3 14 24 59 58\n")},
      {"clock hour -1", 2, set_line(1, "1999 3 14 -1 59 58\n")},
      {"clock minute 60", 2, set_line(1, "1999 3 14 23 60 58\n")},
      {"clock year of five digits", 2, set_line(1, "19999 3 14 23 59 58\n")},
      {"clock year 10000", 2, set_line(1, "10000 3 14 23 59 58\n")},
      {"clock year -1", 2, set_line(1, "-1 3 14 23 59 58\n")},
      {"clock second 60", 2, set_line(1, "1999 3 14 23 59 60\n")},
      {"clock number that does not convert", 2, set_line(1, "1999 3 x 23 59 58\n")},
      {"clock line short", 2, set_line(1, "1999 3 14\n")},
      {"cut after the clock", 3, cut_at(2)},
      {"totals with a word", 3, set_line(2, "1 2 3 4 5 six 7\n")},
      {"totals short", 3, set_line(2, "1 2 3 4 5 6\n")},
      {"totals with a negative counter", 3, set_line(2, "-1 2 3 4 5 6 7\n")},
      {"totals with a counter of 2^63", 3, set_line(2, "9223372036854775808 2 3 4 5 6 7\n")},
      {"trackers with a counter beyond 64 bits", 4,
       set_line(3, "2 18446744073709551616 99 2 14\n")},
      {"cut after the totals", 4, cut_at(3)},
      {"first day 0", 4, set_line(3, "2 17 99 0 14\n")},
      {"last day 32", 4, set_line(3, "2 17 99 2 32\n")},
      {"trackers short", 4, set_line(3, "2 17 99 2\n")},
      {"cut in the day lines", 5, cut_at(day1 + 10)},
      {"day line with a word", 5, set_line(day1 + 30, "1 2 many 4\n")},
      {"day line with infinite bytes", 5, set_line(day1, "1 2 inf 4\n")},
      {"day line with sites of 2^63", 5, set_line(day1, "1 2 3 9223372036854775808\n")},
      {"hour line with hits of 2^64 - 1", 6, set_line(hour0, "18446744073709551615 2 3\n")},
      {"response count of 2^63", 7, set_line(response0, "9223372036854775808\n")},
      {"cut after the day lines", 6, cut_at(hour0)},
      {"hour line short", 6, set_line(hour0 + 23, "1 2\n")},
      {"cut in the response lines", 7, cut_at(response0 + 39)},
      {"response line not a number", 7, set_line(response0 + 5, "-\n")},
      {"cut after the response lines", 8, cut_at(response0 + 40)},
      {"monthly head wrong", 8, set_line(response0 + 40, "# -sitez- (monthly)\n")},
      {"monthly site without files and bytes", 8,
       set_after("# -sites- (monthly)", 1, "a.example.com 0 1\n")},
      {"monthly site with a bad number", 8,
       set_after("# -sites- (monthly)", 1, "a.example.com 0 1 x 5\n")},
      {"monthly site with trailing garbage", 8,
       set_after("# -sites- (monthly)", 1, "a.example.com 0 1 1 5x\n")},
      {"monthly site count with trailing text", 8,
       set_after("# -sites- (monthly)", 1, "a.example.com 0 1x 1 5\n")},
      {"monthly site files with trailing text", 8,
       set_after("# -sites- (monthly)", 1, "a.example.com 0 1 1x 5\n")},
      {"monthly site without a name", 8, set_after("# -sites- (monthly)", 1, "0 1 1 5\n")},
      {"monthly site with an unknown flag", 8,
       set_after("# -sites- (monthly)", 1, "a.example.com 7 1 1 5\n")},
      {"monthly site line empty", 8, set_after("# -sites- (monthly)", 1, "\n")},
      {"monthly site count of 2^63", 8,
       set_after("# -sites- (monthly)", 1, "a.example.com 0 9223372036854775808 1 5\n")},
      {"cut inside the monthly sites", 9, cut_before("# End Of Table - sites (monthly)")},
      {"daily head wrong", 9, set_after("# -sites- (daily)", 0, "# sites (daily)\n")},
      {"daily site with a bad number", 9,
       set_after("# -sites- (daily)", 1, "a.example.com 0 -1 1 5\n")},
      {"cut after the daily sites", 10, cut_before("# -urls- ")},
      {"url head wrong", 10, set_after("# -urls- ", 0, "# -urls-\n")},
      {"url number line begins with a letter", 10, set_after("# -urls- ", 2, "x 7 0 9\n")},
      {"url number line begins with a blank", 10, set_after("# -urls- ", 2, " 0 7 0 9\n")},
      {"url number line with a bad count", 10, set_after("# -urls- ", 2, "0 x 0 9\n")},
      {"url number line short", 10, set_after("# -urls- ", 2, "0 7 0\n")},
      {"url count of 2^63", 10, set_after("# -urls- ", 2, "0 9223372036854775808 0 9\n")},
      {"url name without its number line", 10, cut_before("# -urls- ", 2)},
      {"cut after the urls", 11, cut_before("# -referrers- ")},
      {"referrer number line begins with a letter", 11,
       set_after("# -referrers- ", 2, "a 5\n")},
      {"referrer number line without count", 11, set_after("# -referrers- ", 2, "0\n")},
      {"referrer count of 2^63", 11, set_after("# -referrers- ", 2, "0 9223372036854775808\n")},
      {"referrer name without its number line", 11, cut_before("# -referrers- ", 2)},
      {"cut after the referrers", 12, cut_before("# -agents- ")},
      {"agent head wrong", 12, set_after("# -agents- ", 0, "# -agent- \n")},
      {"agent number line begins with a letter", 12, set_after("# -agents- ", 2, "z 6\n")},
      {"agent number line with a negative count", 12, set_after("# -agents- ", 2, "0 -6\n")},
      {"agent count of 2^63", 12, set_after("# -agents- ", 2, "0 9223372036854775808\n")},
      {"agent name without its number line", 12, cut_before("# -agents- ", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines_t lines = valid;
    c.damage(lines);
    write_file("tallyvane.current", join(lines));
    // A run starts with an empty store. Without this the first pass would restore over the
    // populated month, which no real start does.
    reset_store();
    testing::internal::CaptureStderr();
    EXPECT_EQ(state_restore(), c.error);
    // The restore refuses quietly and leaves it to its return value to tell the step. It also
    // moves the refused file aside, replacing the copy left by the case before, and that too
    // prints nothing when it works.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Later steps fail after much of the month has been read, so this shows that the values of the
    // earlier steps are taken back as well.
    expect_start_up_state();
  }
}

// A month's first and last day may be any day up to the 31st, and restore as saved.
TEST_F(StateTest, MonthsThatBeginOrEndOnThe31stRestore) {
  // Day 31 is the upper end of the range; a last day of 32 is refused with error 4. The first case
  // puts both ends on the same day.
  const struct {
    int first, last;
  } cases[] = {{31, 31}, {1, 31}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " to " + std::to_string(c.last));
    reset_store();
    populate_full_month();
    // Moves the clock to the 31st as well, so it agrees with a month whose last day is the 31st.
    clock_day = 31;
    first_day = c.first;
    last_day = c.last;
    const std::vector<std::string> before = dump_store();
    ASSERT_EQ(state_save(), 0);
    reset_store();
    testing::internal::CaptureStderr();
    EXPECT_EQ(state_restore(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(dump_store(), before);
  }
}

// Byte totals that no double holds exactly (2^53 + 1, 2^64 + 1, a fraction written by
// hand) restore as the nearest double, as the C library reads them, never cut to an
// integer type; the adds after the restore sum into those doubles.
TEST_F(StateTest, ByteTotalsRestoreAsTheDoublesTheyRead) {
  populate_full_month();
  ASSERT_EQ(state_save(), 0);
  std::vector<std::string> lines = file_lines("tallyvane.current");
  // 2^53 + 1 lies halfway between two doubles and reads as 2^53, and 2^64 + 1 reads as 2^64. 0.5
  // would become 0 through an integer type, and 1e300 would not fit one.
  const char* const values[] = {"9007199254740993", "18446744073709551617", "0.5", "1e300"};
  for (const char* value : values) {
    SCOPED_TRACE(value);
    const double expected = std::strtod(value, nullptr);
    const std::string v = value;
    // The same value goes into each kind of line that carries bytes: the totals, day 1 (index 4),
    // hour 0 (index 35), the first monthly site and the first url. The edits hit the same places
    // on each pass, so lines can be reused.
    lines[2] = "5 3 1 1 1 1 " + v + "\n";
    lines[4] = "1 1 " + v + " 1\n";
    lines[35] = "1 1 " + v + "\n";
    lines[find_line(lines, "# -sites- (monthly)") + 1] = "s.example.com 0 1 1 " + v + "\n";
    // The flag is written as 0 here. The first url in file order depends on the hashing and could
    // be the group entry, which find_entry would pass over.
    lines[find_line(lines, "# -urls- ") + 2] = "0 1 0 " + v + "\n";
    write_file("tallyvane.current", join(lines));
    reset_store();
    ASSERT_EQ(state_restore(), 0);
    EXPECT_EQ(total_bytes, expected);
    EXPECT_EQ(day_bytes[0], expected);
    EXPECT_EQ(hour_bytes[0], expected);
    const hnode* site = find_entry(site_table, "s.example.com");
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->bytes, expected);
    // The name is already in the table, so the add sums into the existing node and the pointer
    // found above shows the result. The expectation uses the same double arithmetic: 1e300 + 3
    // stays 1e300.
    ASSERT_EQ(hnode_add("s.example.com", 0, 1, 1, 3.0, discard_count, site_table), 0);
    EXPECT_EQ(site->bytes, expected + 3.0);
    // The line ends in a newline that is not part of the name, so the last character is dropped
    // before the lookup.
    const std::string url_name = lines[find_line(lines, "# -urls- ") + 1];
    const unode* url = find_entry(url_table, url_name.substr(0, url_name.size() - 1).c_str());
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(url->bytes, expected);
  }
}

// The clock's ends restore as saved: the last second of December 9999 and the first
// of January of year 0 (the years of a log's dates).
TEST_F(StateTest, ClocksAtTheEndsOfTheirRangesRestore) {
  // Year 0 is a valid year, while month 0 is what an unset clock holds and is refused. The stamp
  // pads each part with zeros, so year 0, January 1 gives "00000101000000".
  const struct {
    int year, month, day, hour, min, sec;
    const char* stamp;
  } cases[] = {{9999, 12, 31, 23, 59, 59, "99991231235959"}, {0, 1, 1, 0, 0, 0, "00000101000000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    reset_store();
    // This leaves first_day at 2 and last_day at 14, so in both cases the clock's day (31 or 1)
    // lies outside them. The restore accepts that: it checks the ranges of these numbers, not
    // whether they agree.
    populate_full_month();
    clock_year = c.year;
    clock_month = c.month;
    clock_day = c.day;
    clock_hour = c.hour;
    clock_min = c.min;
    clock_sec = c.sec;
    std::snprintf(last_stamp, sizeof last_stamp, "%s", c.stamp);
    const std::vector<std::string> before = dump_store();
    ASSERT_EQ(state_save(), 0);
    reset_store();
    EXPECT_EQ(state_restore(), 0);
    EXPECT_EQ(dump_store(), before);
    EXPECT_STREQ(last_stamp, c.stamp);
  }
}

// A user agent is any text a client sends, so it may begin like a section end; such a
// name is followed by its number line, which no real section end ever is.
TEST_F(StateTest, NamesThatLookLikeASectionEndReadBack) {
  populate_full_month();
  total_agents = 4;
  // Repeats the exact end line of the section it is stored in. Taking the name for the end would
  // drop the entries after it and put the reader out of step with the file.
  ASSERT_EQ(unode_add("# End Of Table - urls", 2, 4, 40, discard_count, url_table), 0);
  ASSERT_EQ(anode_add("# End Of Table - agents", 0, 3, discard_count, agent_table), 0);
  // Starts like a section end and goes on with a number, so neither the prefix nor digits later in
  // the line can be enough to recognise an end.
  ASSERT_EQ(anode_add("# End Of Table 12", 0, 1, discard_count, agent_table), 0);
  const std::vector<std::string> before = dump_store();
  ASSERT_EQ(state_save(), 0);

  reset_store();
  ASSERT_EQ(state_restore(), 0);
  EXPECT_EQ(dump_store(), before);
  EXPECT_EQ(after_restore, 1);
}

// A file of the layout before positions, whose agents may also end without their end
// line: the month restores, and the run resumes by the time of the last record.
TEST_F(StateTest, MissingEndOfTheAgentsIsAccepted) {
  populate_full_month();
  ASSERT_EQ(state_save(), 0);
  const std::vector<std::string> before = dump_store();
  std::vector<std::string> lines = file_lines("tallyvane.current");
  // Drops everything from the positions head on. The assert confirms that the end line of the
  // agents is now last, so the pop_back below removes that line and not an agent's number line.
  lines.resize(find_line(lines, "# -positions- "));
  ASSERT_EQ(lines.back(), "# End Of Table - agents\n");
  lines.pop_back();
  write_file("tallyvane.current", join(lines));
  reset_store();
  EXPECT_EQ(state_restore(), 0);
  EXPECT_EQ(dump_store(), before);
  EXPECT_EQ(after_restore, 1);
  // Tells a file without a positions section apart from one whose section is empty: the known
  // count is 0 in both cases, so the flag is what a caller has to look at.
  EXPECT_FALSE(positions_restored);
  EXPECT_EQ(known_position_count, 0);
}

// Checks both the written form and the restored values. The hash is written as 16 lower-case hex
// digits with its leading zero, followed by hashed, offset and lines in decimal, and the entries
// keep the order in which they were appended.
TEST_F(StateTest, PositionsRoundTrip) {
  populate_full_month();
  // The first entry has the largest hashed value allowed and counts near the top of the 63-bit
  // range; the second sits at the lower ends, with 1 hashed, offset 1 and no lines.
  const log_position entries[] = {
      {0x0123456789abcdefull, 4096, 9000000000000000000ull, 9000000000000000000ull},
      {0xfedcba9876543210ull, 1, 1, 0}};
  for (const log_position& e : entries) ASSERT_TRUE(position_append(e));
  ASSERT_EQ(state_save(), 0);
  const std::vector<std::string> lines = file_lines("tallyvane.current");
  const size_t head = find_line(lines, "# -positions- ");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(head), lines.end()),
            (std::vector<std::string>{"# -positions- 2\n",
                                      "0123456789abcdef 4096 9000000000000000000 9000000000000000000\n",
                                      "fedcba9876543210 1 1 0\n", "# End Of Table - positions\n"}));
  const std::vector<std::string> before = dump_store();
  reset_store();
  EXPECT_EQ(state_restore(), 0);
  EXPECT_EQ(dump_store(), before);
  EXPECT_TRUE(positions_restored);
  ASSERT_EQ(known_position_count, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(known_positions[i].hash, entries[i].hash);
    EXPECT_EQ(known_positions[i].hashed, entries[i].hashed);
    EXPECT_EQ(known_positions[i].offset, entries[i].offset);
    EXPECT_EQ(known_positions[i].lines, entries[i].lines);
  }
}

// The positions section is hostile input like the rest: a count beyond the limit or
// unlike the lines that follow, numbers out of range or not whole, anything after the
// section's end. Each is refused as a whole with error 13 and nothing restored.
TEST_F(StateTest, DamagedPositionsAreRefused) {
  populate_full_month();
  // With 40 lines in 5000 bytes this entry is well inside the limits, so each refusal below comes
  // from the one thing its case changes.
  ASSERT_TRUE(position_append({0x0123456789abcdefull, 4096, 5000, 40}));
  ASSERT_EQ(state_save(), 0);
  const std::vector<std::string> valid = file_lines("tallyvane.current");
  const size_t head = find_line(valid, "# -positions- ");
  const std::string entry = "0123456789abcdef 4096 5000 40\n";
  // Built from position_limit, so the case stays just beyond the limit if that constant changes.
  const std::string limit_plus_one = "# -positions- " + std::to_string(position_limit + 1) + "\n";
  struct Case {
    const char* what;
    std::vector<std::string> section;
  } cases[] = {
      {"no count", {"# -positions- \n", entry, "# End Of Table - positions\n"}},
      {"count with a sign", {"# -positions- +1\n", entry, "# End Of Table - positions\n"}},
      {"count with text", {"# -positions- 1 x\n", entry, "# End Of Table - positions\n"}},
      {"count beyond the limit", {limit_plus_one, entry, "# End Of Table - positions\n"}},
      {"fewer lines than counted", {"# -positions- 2\n", entry, "# End Of Table - positions\n"}},
      {"more lines than counted", {"# -positions- 1\n", entry, entry, "# End Of Table - positions\n"}},
      {"no end line", {"# -positions- 1\n", entry}},
      {"foreign section", {"# -something- 1\n"}},
      {"short hash", {"# -positions- 1\n", "0123456789abcde 4096 5000 0\n", "# End Of Table - positions\n"}},
      {"capital hex", {"# -positions- 1\n", "0123456789ABCDEF 4096 5000 0\n", "# End Of Table - positions\n"}},
      {"hashed 0", {"# -positions- 1\n", "0123456789abcdef 0 5000 0\n", "# End Of Table - positions\n"}},
      {"hashed beyond the prefix", {"# -positions- 1\n", "0123456789abcdef 4097 5000 0\n", "# End Of Table - positions\n"}},
      {"offset 0", {"# -positions- 1\n", "0123456789abcdef 4096 0 0\n", "# End Of Table - positions\n"}},
      {"offset beyond 2^63 - 1", {"# -positions- 1\n", "0123456789abcdef 4096 9223372036854775808 0\n", "# End Of Table - positions\n"}},
      {"negative offset", {"# -positions- 1\n", "0123456789abcdef 4096 -5 0\n", "# End Of Table - positions\n"}},
      {"trailing text", {"# -positions- 1\n", "0123456789abcdef 4096 5000 7 1\n", "# End Of Table - positions\n"}},
      {"no line count", {"# -positions- 1\n", "0123456789abcdef 4096 5000\n", "# End Of Table - positions\n"}},
      {"more lines than bytes", {"# -positions- 1\n", "0123456789abcdef 4096 5000 5001\n", "# End Of Table - positions\n"}},
      {"two blanks", {"# -positions- 1\n", "0123456789abcdef  4096 5000 0\n", "# End Of Table - positions\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Keeps the valid file up to the positions head and puts the case's section in its place, so
    // the month before it reads without error and only the section can cause the refusal.
    std::vector<std::string> lines(valid.begin(), valid.begin() + static_cast<long>(head));
    lines.insert(lines.end(), c.section.begin(), c.section.end());
    write_file("tallyvane.current", join(lines));
    reset_store();
    EXPECT_EQ(state_restore(), 13);
    // By the time this section is read the month itself has been read in full, so a zero here
    // shows that the restore undoes what it had already accepted.
    EXPECT_EQ(total_hits, 0u);
    EXPECT_EQ(clock_month, 0);
    EXPECT_EQ(known_position_count, 0);
    EXPECT_FALSE(positions_restored);
  }
  // Text after the section's end is no visits section (error 14).
  {
    // The positions section is complete here, so error 13 no longer applies. What follows it is
    // tried as the next section, and its number is the one reported.
    std::vector<std::string> lines(valid.begin(), valid.begin() + static_cast<long>(head));
    for (const std::string& l :
         {std::string("# -positions- 1\n"), entry, std::string("# End Of Table - positions\n"),
          std::string("x\n")})
      lines.push_back(l);
    write_file("tallyvane.current", join(lines));
    reset_store();
    EXPECT_EQ(state_restore(), 14);
    EXPECT_EQ(total_hits, 0u);
    EXPECT_EQ(known_position_count, 0);
  }
  // The largest list restores.
  std::vector<std::string> lines(valid.begin(), valid.begin() + static_cast<long>(head));
  lines.push_back("# -positions- " + std::to_string(position_limit) + "\n");
  // The same entry repeated position_limit times is accepted, so the restore limits the length of
  // the list but does not refuse duplicates.
  for (int i = 0; i < position_limit; ++i) lines.push_back(entry);
  lines.push_back("# End Of Table - positions\n");
  write_file("tallyvane.current", join(lines));
  reset_store();
  EXPECT_EQ(state_restore(), 0);
  EXPECT_EQ(known_position_count, position_limit);
  EXPECT_TRUE(positions_restored);
}

// The save writes empty sections, and hand-made records longer than the limits are put in. The
// restore shortens such names instead of refusing the file: sites and agents to 64 characters,
// urls to 128, referrers to 256.
TEST_F(StateTest, OverLongNamesAreCutToTheirLimits) {
  // A valid clock is needed even for an otherwise empty month, because the start-up month 0 would
  // make the restore stop with error 2.
  clock_year = 1999;
  clock_month = 3;
  clock_day = 1;
  total_refs = 1;
  total_agents = 1;
  ASSERT_EQ(state_save(), 0);
  std::vector<std::string> lines = file_lines("tallyvane.current");
  // The lengths are 100 for the site, 1 + 199 = 200 for the url, 7 + 293 = 300 for the referrer
  // and 100 for the agent, each beyond its limit.
  const std::string site(100, 's'), url = "/" + std::string(199, 'u'),
                    ref = "http://" + std::string(293, 'r'), agent(100, 'g');
  // Inserts directly after the section head, looking it up again on each call because the
  // insertions before have moved the lines.
  auto insert_after = [&lines](const char* head, const std::vector<std::string>& record) {
    int at = find_line(lines, head) + 1;
    lines.insert(lines.begin() + at, record.begin(), record.end());
  };
  insert_after("# -sites- (monthly)", {site + " 0 1 1 5\n"});
  insert_after("# -sites- (daily)", {site + " 0 1 1 5\n"});
  insert_after("# -urls- ", {url + "\n", "0 1 0 5\n"});
  insert_after("# -referrers- ", {ref + "\n", "0 1\n"});
  insert_after("# -agents- ", {agent + "\n", "0 1\n"});
  write_file("tallyvane.current", join(lines));

  reset_store();
  ASSERT_EQ(state_restore(), 0);
  EXPECT_EQ(sorted_entries(site_table), std::vector<std::string>{site.substr(0, 64) + "|0|1|1|5"});
  EXPECT_EQ(sorted_entries(day_site_table),
            std::vector<std::string>{site.substr(0, 64) + "|0|1|1|5"});
  EXPECT_EQ(sorted_entries(url_table), std::vector<std::string>{url.substr(0, 128) + "|0|1|5"});
  EXPECT_EQ(sorted_counts(ref_table), std::vector<std::string>{ref.substr(0, 256) + "|0|1"});
  EXPECT_EQ(sorted_counts(agent_table), std::vector<std::string>{agent.substr(0, 64) + "|0|1"});
}

// Two ways to fail: the directory does not exist, or the write stops part-way. In both cases
// state_save returns 1 and leaves no partial file, and in the second the previous state is still
// there unchanged.
TEST_F(StateTest, FailedSaveKeepsThePreviousFile) {
  populate_full_month();

  IncrementalName = "missing_dir/tallyvane.current";
  EXPECT_EQ(state_save(), 1);
  EXPECT_TRUE(dir_entries().empty());

  IncrementalName = "tallyvane.current";
  write_file("tallyvane.current", "previous state\n");
  {
    // The block bounds the life of the limit, so the files read and written after it are no longer
    // held to 4096 bytes.
    file_size_limit limit(4096);  // far smaller than the state of this month
    EXPECT_EQ(state_save(), 1);
  }
  EXPECT_EQ(read_file("tallyvane.current"), "previous state\n");
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"tallyvane.current"});

  // The next save that can be completed replaces it.
  EXPECT_EQ(state_save(), 0);
  EXPECT_EQ(file_lines("tallyvane.current").back(), "# End Of Table - positions\n");
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"tallyvane.current"});
}

// A state file that did not restore is moved aside to its .damaged name as it is
// refused, so that a run that saves no state does not leave it to be refused again;
// when it cannot be moved, it stays where it is and no save replaces it.
TEST_F(StateTest, AStateThatDidNotRestoreIsSetAsideAtOnce) {
  // An older .damaged file is present at first, to show that the newly refused state takes its
  // place.
  write_file("tallyvane.current.damaged", "older damage\n");
  write_file("tallyvane.current", "damaged\n");
  EXPECT_EQ(state_restore(), 1);
  EXPECT_EQ(read_file("tallyvane.current.damaged"), "damaged\n");
  EXPECT_FALSE(exists("tallyvane.current"));
  // state_kept_name tells where the refused file is now: at the .damaged name after a successful
  // move, at its own name when the move failed, as checked further down.
  EXPECT_STREQ(state_kept_name(), "tallyvane.current.damaged");
  EXPECT_EQ(state_restore(), 0);  // the next run finds no state

  std::filesystem::remove("tallyvane.current.damaged");
  // A plain file cannot be renamed onto a directory, which gives "Is a directory" in the message.
  // This makes the move fail for any user, without relying on permissions.
  ASSERT_EQ(mkdir("tallyvane.current.damaged", 0755), 0);  // the name is taken
  write_file("tallyvane.current.damaged/x", "");
  write_file("tallyvane.current", "damaged\n");
  const std::string cannot_move =
      std::string(msg_save_error) + " tallyvane.current.damaged: Is a directory\n";
  testing::internal::CaptureStderr();
  // The return value is still the step that failed, 1 for the head line; the failed move shows
  // only in the message and in state_kept_name.
  EXPECT_EQ(state_restore(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), cannot_move);
  EXPECT_STREQ(state_kept_name(), "tallyvane.current");
  populate_full_month();
  testing::internal::CaptureStderr();
  // The save first tries again to move the refused file aside. As that fails once more, it gives
  // up with 1 rather than write over the only copy of that state.
  EXPECT_EQ(state_save(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), cannot_move);
  EXPECT_EQ(read_file("tallyvane.current"), "damaged\n");

  std::filesystem::remove_all("tallyvane.current.damaged");
  // With the name free again, the same call moves the refused file aside and then writes the new
  // state, so both files exist afterwards.
  EXPECT_EQ(state_save(), 0);
  EXPECT_EQ(read_file("tallyvane.current.damaged"), "damaged\n");
  EXPECT_EQ(file_lines("tallyvane.current").back(), "# End Of Table - positions\n");
  // Only the file that failed is kept: the next save simply replaces the state.
  EXPECT_EQ(state_save(), 0);
  EXPECT_EQ(read_file("tallyvane.current.damaged"), "damaged\n");
}

// Only a regular file is read: anything else at the name is passed over at once with
// a warning, and the run starts without state.
TEST_F(StateTest, ANameThatIsNoRegularFileIsPassedOver) {
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", "zero"), 0);
  ASSERT_EQ(mkdir("dir", 0755), 0);
  // Opening a FIFO without a writer would block and reading /dev/zero would never end, so a
  // restore that did not check the kind of file would hang here rather than fail. The second name
  // also shows that a link is judged by its target.
  for (const char* name : {"fifo", "zero", "dir"}) {
    SCOPED_TRACE(name);
    IncrementalName = name;
    testing::internal::CaptureStderr();
    // Returns 0 as for a missing file, so a caller sees no damaged state; the warning is the sole
    // sign of the difference.
    EXPECT_EQ(state_restore(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(msg_run_data_read_error) + " " + name + ": " + msg_not_regular_file +
                  "\n");
    EXPECT_EQ(after_restore, 0);
    EXPECT_EQ(clock_month, 0);
  }
}

// The visits section, written only with Visits: the month's and each day's counts, every
// visitor and the entry pages read back exactly.
void populate_visits() {
  // visit_request returns true when the request is the first page of a visit, so the two requests
  // that are no pages give false. The second one comes 20 minutes after the first, across
  // midnight, and continues the visit of day 2.
  const uint32_t gap = visit_gap_limit();
  ASSERT_TRUE(visit_request(0x0123456789abcdefull, 2, month_seconds(2, 23, 50, 0), gap, true));
  ASSERT_FALSE(visit_request(0x0123456789abcdefull, 3, month_seconds(3, 0, 10, 0), gap, false));
  ASSERT_TRUE(visit_request(0xfedcba9876543210ull, 14, month_seconds(14, 23, 59, 58), gap, true));
  ASSERT_FALSE(visit_request(0x1ull, 31, month_seconds(31, 23, 59, 59), gap, false));
  // These adds count into total_entry_pages itself, not discard_count, so that total ends at 2,
  // one for each distinct page.
  ASSERT_EQ(unode_add("/index.html", 0, 2, 0, total_entry_pages, entry_table), 0);
  ASSERT_EQ(unode_add("/private/", 1, 1, 0, total_entry_pages, entry_table), 0);
}

// Lists the occupied visitor slots as text. A key of 0 marks a free slot, which is why the restore
// refuses a visitor with that key. The list is sorted, so the comparison does not depend on which
// slot a visitor lands in.
std::vector<std::string> visitor_lines() {
  std::vector<std::string> out;
  for (size_t i = 0; i < visitor_slots.capacity; ++i) {
    const visitor_slot& v = visitor_slots.slots[i];
    if (v.key != 0)
      out.push_back(std::to_string(v.key) + " " + std::to_string(v.last) + " " +
                    std::to_string(v.day) + " " + std::to_string(v.paged));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Runs the state tests with visits counted. The switch goes on after the base set-up and off again
// in TearDown, so the tests of the plain fixture still get a file without a visits section.
struct VisitsStateTest : PersistTest {
  void SetUp() override {
    PersistTest::SetUp();
    Visits = 1;
  }
  void TearDown() override {
    Visits = 0;
    PersistTest::TearDown();
  }
};

// Checks the section's lines against the requests of populate_visits, restores them, and then
// continues a visit from the restored data. Last, it saves with Visits off and expects no visits
// section.
TEST_F(VisitsStateTest, RoundTrip) {
  populate_full_month();
  populate_visits();
  ASSERT_EQ(state_save(), 0);
  const std::vector<std::string> lines = file_lines("tallyvane.current");
  const size_t head = find_line(lines, "# -visits- ");
  // After the lines before the head come the head, the month line, 31 day lines, 3 visitors and
  // their end line, then the head of the entry pages, two lines for each of the 2 pages, and the
  // end line.
  ASSERT_EQ(lines.size(), head + 1 + 1 + 31 + 3 + 1 + 1 + 4 + 1);
  EXPECT_EQ(lines[head], "# -visits- 3\n");
  // Visitors, visits and pages of the month. There are three visits and not four, because the
  // request just after midnight belongs to a visit already open; two of the four requests are
  // pages.
  EXPECT_EQ(lines[head + 1], "3 3 2\n");
  EXPECT_EQ(lines[head + 3], "1 1 1\n");   // day 2
  EXPECT_EQ(lines[head + 4], "1 0 0\n");   // day 3: the visit of day 2 went on
  EXPECT_EQ(lines[head + 32], "1 1 0\n");  // day 31
  const std::vector<std::string> before = dump_store();
  const std::vector<std::string> visitors = visitor_lines();
  const std::vector<std::string> entries = sorted_counts(entry_table);
  reset_store();
  EXPECT_EQ(state_restore(), 0);
  EXPECT_EQ(dump_store(), before);
  EXPECT_EQ(visitor_lines(), visitors);
  EXPECT_EQ(sorted_counts(entry_table), entries);
  EXPECT_EQ(total_visitors, 3u);
  EXPECT_EQ(total_visits, 3u);
  EXPECT_EQ(total_pages, 2u);
  EXPECT_EQ(total_entry_pages, 2u);
  // Index 2 is day 3: the visitor is counted for that day although no visit began on it.
  EXPECT_EQ(day_visitors[2], 1u);
  // A restored visitor's open visit goes on: its second page is no entry.
  EXPECT_FALSE(visit_request(0x0123456789abcdefull, 3, month_seconds(3, 0, 40, 0),
                             visit_gap_limit(), true));
  EXPECT_EQ(total_visits, 3u);
  EXPECT_EQ(state_save(), 0);
  Visits = 0;
  ASSERT_EQ(state_save(), 0);
  EXPECT_EQ(read_file("tallyvane.current").find("# -visits- "), std::string::npos);
}

// The visits section is hostile input like the rest: each damage is refused as a
// whole with error 14 and nothing restored.
TEST_F(VisitsStateTest, DamagedVisitsAreRefused) {
  populate_full_month();
  populate_visits();
  ASSERT_EQ(state_save(), 0);
  const std::vector<std::string> valid = file_lines("tallyvane.current");
  const size_t head = find_line(valid, "# -visits- ");
  // Head, month line and 31 day lines come first, so the visitors start at head + 33. They take
  // three lines, their end line is at first_visitor + 3, the head of the entry pages at + 4, and
  // the number line of the first page at + 6.
  const size_t first_visitor = head + 33;
  using lines_t = std::vector<std::string>;
  // The time case uses 2678400, which is 31 times 86400 and so one second past the end of a 31-day
  // month. The damages capture head and first_visitor by reference and change one place in a copy
  // of the valid lines.
  const struct {
    const char* what;
    std::function<void(lines_t&)> damage;
  } cases[] = {
      {"count above the lines", [&](lines_t& l) { l[head] = "# -visits- 4\n"; }},
      {"count below the lines", [&](lines_t& l) { l[head] = "# -visits- 2\n"; }},
      {"count with text", [&](lines_t& l) { l[head] = "# -visits- 3x\n"; }},
      {"month line short", [&](lines_t& l) { l[head + 1] = "3 3\n"; }},
      {"month line with text", [&](lines_t& l) { l[head + 1] = "3 3 2 x\n"; }},
      {"negative day count", [&](lines_t& l) { l[head + 2] = "-1 0 0\n"; }},
      {"day lines missing", [&](lines_t& l) { l.erase(l.begin() + static_cast<long>(head) + 5); }},
      {"key 0", [&](lines_t& l) { l[first_visitor] = "0000000000000000 5 1 0\n"; }},
      {"key short", [&](lines_t& l) { l[first_visitor] = "123456789abcdef 5 1 0\n"; }},
      {"key twice", [&](lines_t& l) { l[first_visitor + 1] = l[first_visitor]; }},
      {"time beyond the month", [&](lines_t& l) { l[first_visitor] = "00000000000000aa 2678400 1 0\n"; }},
      {"day 0", [&](lines_t& l) { l[first_visitor] = "00000000000000aa 5 0 0\n"; }},
      {"day 32", [&](lines_t& l) { l[first_visitor] = "00000000000000aa 5 32 0\n"; }},
      {"paged 2", [&](lines_t& l) { l[first_visitor] = "00000000000000aa 5 1 2\n"; }},
      {"paged 10", [&](lines_t& l) { l[first_visitor] = "00000000000000aa 5 1 10\n"; }},
      {"trailing text", [&](lines_t& l) { l[first_visitor] = "00000000000000aa 5 1 0 x\n"; }},
      {"no end of the visitors", [&](lines_t& l) { l.resize(first_visitor + 3); }},
      {"no entry pages", [&](lines_t& l) { l.resize(first_visitor + 4); }},
      {"entry page count missing", [&](lines_t& l) { l[first_visitor + 6] = "0\n"; }},
      {"text after the end", [&](lines_t& l) { l.push_back("x\n"); }},
      {"foreign section", [&](lines_t& l) { l[head] = "# -something- 3\n"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lines_t lines = valid;
    c.damage(lines);
    write_file("tallyvane.current", join(lines));
    reset_store();
    // Error 14 covers the whole section, from its head to the end of the entry pages, unlike the
    // month itself, whose steps each have their own number.
    EXPECT_EQ(state_restore(), 14);
    EXPECT_EQ(total_hits, 0u);
    EXPECT_EQ(total_visitors, 0u);
    EXPECT_EQ(visitor_slots.used, 0u);
    EXPECT_EQ(entry_count(entry_table), 0u);
  }
}

// The robots counted apart and the families: kept with their numbers, names with
// blanks included; a section that does not read whole refuses the state.
TEST_F(StateTest, RobotAndFamilyRowsRoundTripAndDamagedOnesAreRefused) {
  // Both switches are on before the rows are counted and saved. The test turns them off itself at
  // its end, together with a last reset_agent_kinds.
  robots_apart = true;
  browsers_counted = true;
  populate_full_month();
  const char stamp[15] = "20240302121000";
  count_robot(robot_row_named("Googlebot", "search-engine", false), true, 4096, stamp);
  count_robot(robot_row_named("Mozilla/5.0 (odd one)", "robots.txt", false), false, 100, stamp);
  const int ai = robot_row_named("GPTBot", "ai-crawler", true);
  count_robot(ai, true, 5120, stamp);
  // An older stamp after a newer one: the row must keep the latest time, not that of the last
  // call. The two calls add up to 2 hits, 1 page and 5120 + 10 = 5130 bytes.
  count_robot(ai, false, 10, "20240301090000");
  // The row functions return an index into their vector, creating the row if the name is new, so
  // the index is used at once to set the counts.
  browser_rows[static_cast<size_t>(browser_row_named("Chrome Mobile"))].hits = 5;
  system_rows[static_cast<size_t>(system_row_named("Mac OS X"))].pages = 2;
  system_rows[static_cast<size_t>(system_row_named("Mac OS X"))].hits = 3;
  system_rows[static_cast<size_t>(system_row_named("Mac OS X"))].visits = 2;
  browser_row_named("Unseen");  // no hits: not kept
  ASSERT_EQ(state_save(), 0);
  const std::vector<std::string> valid = file_lines("tallyvane.current");

  reset_store();
  reset_agent_kinds();
  ASSERT_EQ(state_restore(), 0);
  ASSERT_EQ(robot_rows.size(), 3u);
  // Looks the row up by name alone: the empty kind and the false given here do not change a row
  // that exists, as the checks for ai and "ai-crawler" below show.
  const robot_row& g = robot_rows[static_cast<size_t>(robot_row_named("GPTBot", "", false))];
  EXPECT_TRUE(g.ai);
  EXPECT_STREQ(g.kind, "ai-crawler");
  EXPECT_EQ(g.hits, 2u);
  EXPECT_EQ(g.pages, 1u);
  EXPECT_EQ(g.bytes, 5130);
  EXPECT_STREQ(g.last, "20240302121000");
  EXPECT_EQ(robot_rows[static_cast<size_t>(robot_row_named("Mozilla/5.0 (odd one)", "", false))].hits, 1u);
  // Two browser rows existed before the save, and the one without hits was left out.
  ASSERT_EQ(browser_rows.size(), 1u);
  EXPECT_STREQ(browser_rows[0].name, "Chrome Mobile");
  EXPECT_EQ(browser_rows[0].hits, 5u);
  ASSERT_EQ(system_rows.size(), 1u);
  EXPECT_EQ(system_rows[0].pages, 2u);
  EXPECT_EQ(system_rows[0].visits, 2u);

  const int robots = find_line(valid, "# -robots- ");
  const int browsers = find_line(valid, "# -browsers- ");
  // A robot takes two lines: its name, then AI mark, hits, pages, bytes, 14-digit time and kind. A
  // family has its name, then hits and two more counts. Robot damage gives error 15, browser
  // damage 16.
  struct {
    const char* what;
    int line;
    const char* text;
    int error;
  } const cases[] = {
      {"robot count beyond the rows", robots, "# -robots- 4\n", 15},
      {"robot count with text", robots, "# -robots- 3 x\n", 15},
      {"AI mark 2", robots + 2, "2 1 1 4096 20240302121000 search-engine\n", 15},
      {"short time", robots + 2, "0 1 1 4096 2024030212100 search-engine\n", 15},
      {"no kind", robots + 2, "0 1 1 4096 20240302121000\n", 15},
      {"negative bytes", robots + 2, "0 1 1 -4 20240302121000 search-engine\n", 15},
      {"empty name", robots + 1, "\n", 15},
      {"family count off", browsers, "# -browsers- 2\n", 16},
      {"family text", browsers + 2, "5 0 0 x\n", 16},
      {"family without visits", browsers + 2, "5 0\n", 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = valid;
    lines[static_cast<size_t>(c.line)] = c.text;
    write_file("tallyvane.current", join(lines));
    reset_store();
    // Called besides reset_store in each pass, so no robot or family rows of the pass before can
    // remain.
    reset_agent_kinds();
    EXPECT_EQ(state_restore(), c.error);
    EXPECT_EQ(total_hits, 0u);
  }
  robots_apart = false;
  browsers_counted = false;
  reset_agent_kinds();
}

// The missing and failing pages, written only with MissingPages after the visits.
void populate_missing() {
  // As with the entry pages, the totals are the counters passed in, so they end at 2 missing
  // pages, 1 referrer and 1 failing page.
  ASSERT_EQ(unode_add("/gone.html", 0, 3, 0, total_missing, missing_table), 0);
  ASSERT_EQ(unode_add("/old/", 0, 1, 0, total_missing, missing_table), 0);
  char ref[] = "http://other.example/links.html";
  ASSERT_EQ(rnode_add(ref, 0, 2, total_missing_refs, missing_ref_table), 0);
  ASSERT_EQ(unode_add("/app.php", 0, 5, 0, total_failing, failing_table), 0);
}

// Builds on the visits fixture, so both Visits and MissingPages are on unless a test changes them.
// TearDown undoes the steps in reverse order.
struct MissingStateTest : VisitsStateTest {
  void SetUp() override {
    VisitsStateTest::SetUp();
    MissingPages = 1;
  }
  void TearDown() override {
    MissingPages = 0;
    VisitsStateTest::TearDown();
  }
  // Puts the three tables and their totals into one list. The prefixes "ref " and "5xx " keep an
  // entry that returned in the wrong table from comparing equal.
  std::vector<std::string> missing_dump() {
    std::vector<std::string> out = sorted_counts(missing_table);
    for (const std::string& e : sorted_counts(missing_ref_table)) out.push_back("ref " + e);
    for (const std::string& e : sorted_counts(failing_table)) out.push_back("5xx " + e);
    out.push_back(std::to_string(total_missing) + " " + std::to_string(total_missing_refs) + " " +
                  std::to_string(total_failing));
    return out;
  }
};

// The missing pages follow the visits when those are written and the positions otherwise, so the
// reader has to accept the section in both places. Each pass starts with reset_store, since the
// adds would otherwise sum into the entries of the pass before.
TEST_F(MissingStateTest, RoundTripWithAndWithoutTheVisits) {
  for (int visits : {1, 0}) {
    SCOPED_TRACE(visits);
    reset_store();
    Visits = visits;
    populate_full_month();
    if (visits) populate_visits();
    populate_missing();
    ASSERT_EQ(state_save(), 0);
    const std::vector<std::string> lines = file_lines("tallyvane.current");
    const size_t head = find_line(lines, "# -missing pages- ");
    EXPECT_EQ(lines[head - 1], visits ? "# End Of Table - entry pages\n"
                                      : "# End Of Table - positions\n");
    EXPECT_EQ(lines.back(), "# End Of Table - failing pages\n");
    const std::vector<std::string> before = dump_store();
    const std::vector<std::string> missing = missing_dump();
    reset_store();
    EXPECT_EQ(state_restore(), 0);
    EXPECT_EQ(dump_store(), before);
    EXPECT_EQ(missing_dump(), missing);
    EXPECT_EQ(total_visitors, visits ? 3u : 0u);
  }
}

// Damage in any of the three parts gives error 17, and so does a section after the last one, even
// a well-formed visits section: the order of the sections is fixed and none may come twice.
TEST_F(MissingStateTest, DamagedMissingPagesAreRefused) {
  populate_full_month();
  populate_missing();
  ASSERT_EQ(state_save(), 0);
  const std::vector<std::string> valid = file_lines("tallyvane.current");
  const size_t head = find_line(valid, "# -missing pages- ");
  using lines_t = std::vector<std::string>;
  const struct {
    const char* what;
    std::function<void(lines_t&)> damage;
  } cases[] = {
      {"count missing", [&](lines_t& l) { l[head + 2] = "0\n"; }},
      {"negative count", [&](lines_t& l) { l[head + 2] = "0 -3\n"; }},
      {"bad flag", [&](lines_t& l) { l[head + 2] = "7 3\n"; }},
      {"no referrers", [&](lines_t& l) { l.resize(head + 6); }},
      {"no failing pages", [&](lines_t& l) { l.resize(head + 10); }},
      {"text after the end", [&](lines_t& l) { l.push_back("x\n"); }},
      {"a second missing section", [&](lines_t& l) { l.push_back("# -missing pages- \n"); }},
      {"visits after the missing pages", [&](lines_t& l) { l.push_back("# -visits- 0\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lines_t lines = valid;
    c.damage(lines);
    write_file("tallyvane.current", join(lines));
    reset_store();
    EXPECT_EQ(state_restore(), 17);
    EXPECT_EQ(total_hits, 0u);
    EXPECT_EQ(total_missing, 0u);
    EXPECT_EQ(entry_count(missing_table), 0u);
  }
}

// Restored by a run with one part off: a warning naming the file, the rest of the month
// (the other part included) restored, that part's sections dropped.
TEST_F(MissingStateTest, APartTurnedOffIsDroppedWithAWarning) {
  // Each case holds a pointer to the setting it turns off between save and restore, and the
  // warning expected for it.
  const struct {
    const char* what;
    int* setting;
    const char* message;
  } cases[] = {{"Visits", &Visits, msg_state_visits_dropped},
               {"MissingPages", &MissingPages, msg_state_missing_dropped}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_store();
    // Both parts are switched on again in each pass, because the case before left one of them off.
    Visits = 1;
    MissingPages = 1;
    populate_full_month();
    populate_visits();
    populate_missing();
    ASSERT_EQ(state_save(), 0);
    const std::vector<std::string> before = dump_store();
    reset_store();
    *c.setting = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(state_restore(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string(c.message) + " tallyvane.current\n");
    // dump_store holds neither visits nor missing pages, so it must match in full whichever part
    // was dropped.
    EXPECT_EQ(dump_store(), before);
    // Just one part is off in each case, so Visits still being on means that the missing pages are
    // the part dropped, and the checks below can follow from this one value.
    const bool visits_kept = Visits != 0;
    EXPECT_EQ(total_visitors, visits_kept ? 3u : 0u);
    EXPECT_EQ(visitor_slots.used, visits_kept ? 3u : 0u);
    EXPECT_EQ(entry_count(entry_table), visits_kept ? 2u : 0u);
    EXPECT_EQ(entry_count(missing_table), visits_kept ? 0u : 2u);
    EXPECT_EQ(entry_count(failing_table), visits_kept ? 0u : 1u);
    EXPECT_EQ(total_missing_refs, visits_kept ? 0u : 1u);
  }
}

}  // namespace
}  // namespace persist_test
