// The merge of several logs: the order of the lines handed out (time, then the log
// named first, each log's own order kept, lines without a valid time right after the
// line before them), where each comes from, and the rest of an over-long line staying
// with its log.
#include "intake/log_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "intake/compressors.h"
#include "intake/log_format.h"
#include "intake/log_input.h"
#include "intake/parser.h"
#include "intake/record.h"

namespace {

std::string line(const char* host, const char* date) {
  return std::string(host) + " - - [" + date + "] \"GET / HTTP/1.0\" 200 1\n";
}

// The merged lines as "log:line host" (or "log:line =text" for a line that is no log
// line), with the rest of over-long lines dropped as the read loops do when drop is set.
std::vector<std::string> merged(const std::vector<std::string>& logs, bool drop = true) {
  std::vector<log_stream*> streams;
  std::vector<const char*> names;
  for (const std::string& log : logs) {
    streams.push_back(log_stream_open_memory(log.data(), log.size()));
    names.push_back("log");
  }
  EXPECT_TRUE(merge_start(streams.data(), names.data(), static_cast<int>(streams.size())));
  std::vector<std::string> out;
  char buf[line_size];
  line_origin origin;
  while (const int length = merge_read_line(buf, line_size, origin)) {
    std::string text(buf);
    const size_t blank = text.find(' ');
    const bool overlong = log_read_full(buf, length, line_size);
    std::string shown = overlong ? "=long" : (text.find('[') != std::string::npos && blank != std::string::npos)
                                                  ? text.substr(0, blank)
                                                  : "=" + text.substr(0, text.find('\n'));
    out.push_back(std::to_string(origin.log) + ":" + std::to_string(origin.line) + " " + shown);
    if (overlong && drop) merge_drop_rest(buf, line_size);
  }
  EXPECT_EQ(merge_read_line(buf, line_size, origin), 0);
  merge_stop();
  EXPECT_FALSE(merge_active());
  return out;
}

TEST(LogMerge, Order) {
  const char* t0 = "08/May/2025:07:00:00 +0000";
  const char* t1 = "08/May/2025:07:00:01 +0000";
  const char* t2 = "08/May/2025:08:00:00 +0000";
  const struct {
    const char* name;
    std::vector<std::string> logs;
    std::vector<std::string> expected;
  } cases[] = {
      {"interleaved by time", {line("a1", t0) + line("a2", t2), line("b1", t1)},
       {"0:1 a1", "1:1 b1", "0:2 a2"}},
      {"equal seconds: the log named first, whatever its zone",
       {line("a1", t1), line("b1", "08/May/2025:07:00:01 -0700") + line("b2", t1), line("c1", t1)},
       {"0:1 a1", "1:1 b1", "1:2 b2", "2:1 c1"}},
      {"later day, month and year beat earlier hours",
       {line("a1", "01/Jun/2025:00:00:00 +0000") + line("a2", "01/Jan/2026:00:00:00 +0000"),
        line("b1", "31/May/2025:23:59:59 +0000") + line("b2", "31/Dec/2025:23:59:59 +0000")},
       {"1:1 b1", "0:1 a1", "1:2 b2", "0:2 a2"}},
      {"a log out of order in itself keeps its order",
       {line("a1", t2) + line("a2", t0), line("b1", t1)}, {"1:1 b1", "0:1 a1", "0:2 a2"}},
      {"a bad line comes right after the line before it, ties or not",
       {line("a1", t0) + line("a2", t1), line("b1", t0) + "junk\n" + line("b3", t2)},
       {"0:1 a1", "1:1 b1", "1:2 =junk", "0:2 a2", "1:3 b3"}},
      {"bad dates and a cut date field have no time",
       {line("a1", t0) + line("a2", "08/Mai/2025:07:00:00 +0000") + line("a3", "08/May/2025:07:60:00 +0000") +
            line("a4", t2),
        line("b1", t1)},
       {"0:1 a1", "0:2 a2", "0:3 a3", "1:1 b1", "0:4 a4"}},
      {"lines without a time at the head of a log come first, in log order",
       {line("a1", t0), "format=%h\n" + line("b2", t0), "junk\n"},
       {"1:1 =format=%h", "2:1 =junk", "0:1 a1", "1:2 b2"}},
      {"an empty log and a log of only bad lines",
       {"", "x\ny\n", line("c1", t0)}, {"1:1 =x", "1:2 =y", "2:1 c1"}},
      {"no logs with lines", {"", ""}, {}},
      {"a last line without an end of line",
       {line("a1", t1).substr(0, line("a1", t1).size() - 1), line("b1", t0)}, {"1:1 b1", "0:1 a1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(merged(c.logs), c.expected);
  }
}

// Many logs, so that the heap is several levels deep: random times with many ties, each
// log in time order, lines of every length up to the longest whole read among them.
// The merge is the stable sort of all lines by time, then log, then line.
TEST(LogMerge, ManyLogsInTimeOrder) {
  std::mt19937 random(27);
  for (const int count : {8, 9, 13, 31}) {
    SCOPED_TRACE(count);
    struct placed {
      int time, log, line;
      std::string host;
    };
    std::vector<placed> all;
    std::vector<std::string> logs(static_cast<size_t>(count));
    for (int log = 0; log < count; ++log) {
      int time = static_cast<int>(random() % 40);
      const int lines = static_cast<int>(random() % 30);
      for (int n = 1; n <= lines; ++n) {
        time += static_cast<int>(random() % 3);
        char date[40];
        std::snprintf(date, sizeof date, "08/May/2025:07:%02d:%02d +0000", time / 60, time % 60);
        const std::string host = "h" + std::to_string(log) + "-" + std::to_string(n);
        std::string text = line(host.c_str(), date);
        // Some lines stretched by their URL to 4,093 or 4,094 characters before the LF.
        const size_t lengths[] = {4093, 4094};
        if (random() % 4 == 0) {
          const size_t length = lengths[random() % 2];
          text.insert(text.find(" HTTP"), std::string(length - (text.size() - 1), 'u'));
        }
        logs[static_cast<size_t>(log)] += text;
        all.push_back({time, log, n, host});
      }
    }
    std::stable_sort(all.begin(), all.end(), [](const placed& a, const placed& b) {
      return a.time != b.time ? a.time < b.time : a.log < b.log;
    });
    std::vector<std::string> expected;
    for (const placed& p : all)
      expected.push_back(std::to_string(p.log) + ":" + std::to_string(p.line) + " " + p.host);
    EXPECT_EQ(merged(logs), expected);
  }
}

// The merge's time of a line is the accounting's view of it: a line the parser and the
// date reading take has the stamp record_prepare makes, any other has none. Lines of
// many shapes, and every one of them changed at each place into a character the split
// treats specially.
TEST(LogMerge, LineTimeIsTheAccountingsView) {
  const std::vector<std::string> bases = {
      line("h1", "08/May/2025:07:01:16 +0000"),
      "h1 - - [08/May/2025:07:01:16 +0000] \"GET / HTTP/1.0\" 200 1 \"-\" \"Agent (X11; a b)\"\n",
      "h1  - - [08/May/2025:07:01:16 +0000] \"GET /\" 200\n",
      "h(1 - - [08/May/2025:07:01:16 +0000] \"GET /\" 200 1\n",
      "h1 \"a b\" - [08/May/2025:07:01:16 +0000] \"GET /\" 200 1\n",
      "h1 - [x [08/May/2025:07:01:16 +0000] \"GET /\" 200 1\n",
      "h1 - - x[08/May/2025:07:01:16 +0000] \"GET /\" 200 1\n",
      "h1 - - [08/May/2025:07:01:16 +0000]x \"GET /\" 200 1\n",
      "h1 - - [08/May/2025:07:01:16 +0000 extra long zone text] \"GET /\" 200 1\n",
      "h1 - - [08/May/2025] \"GET /\" 200 1\n",
      "h1 - - [8/May/2025:07:01:16 +0000] \"GET /\" 200 1\n",
      "h1 - - [08/May/2025:07:01:16 +0000] \"GET /\"\n",
      "h1 - - [08/May/2025:07:01:16 +0000] \"GET /\" \n",
      "h1 - - [08/May/2025:07:01:16 +0000] \"GET /\" 2",
      "h1 - - [08/May/2025:07:01:16 +0000] \"GET / 200 1\n",
      "h1 - - [08/May/2025:07:01:16 +0000] GET / 200 1\n",
      "h1 - - [08/May/2025:25:01:16 +0000] \"GET /\" 200 1\n",
      "h1 - - [08/May/2025:07:60:16 +0000] \"GET /\" 200 1\n",
      "h1 - - [32/May/2025:07:01:16 +0000] \"GET /\" 200 1\n",
      "h1 - - [08/May/20250:07:01:16 +0000] \"GET /\" 200 1\n",
      "[08/May/2025:07:01:16 +0000] \"GET /\" 200 1\n",
      "format=%h %l %u %t \"%r\" %s %b\n",
      "",
  };
  const char specials[] = {' ', '"', '(', ')', '[', ']', '\0', 'x', '/', '9'};
  std::vector<std::string> lines = bases;
  for (const std::string& base : bases) {
    for (size_t at = 0; at < base.size(); ++at) {
      for (char c : specials) {
        std::string changed = base;
        changed[at] = c;
        lines.push_back(changed);
      }
    }
  }
  std::mt19937 random(5);
  for (int i = 0; i < 2000; ++i) {
    std::string changed = bases[1];
    for (int k = 0; k < 3; ++k) changed[random() % changed.size()] = specials[random() % sizeof specials];
    lines.push_back(changed);
  }
  for (const std::string& text : lines) {
    SCOPED_TRACE(text);
    char copy[line_size];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    LogRecord rec;
    parse_notes notes;
    record_prep prep;
    const bool shaped = parse_fields(copy, rec, notes) != 0;
    if (shaped) record_prepare(rec, prep);
    char stamp[15];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    const bool timed = merge_line_stamp(copy, stamp);
    ASSERT_EQ(timed, shaped && prep.date_ok);
    if (timed) {
      EXPECT_EQ(std::string(stamp), std::string(prep.stamp));
    }
  }
}

// A date field too short for its seconds reads as a good date whose stamp ends early;
// it sorts as the accounting compares it, before the same hour written in full.
TEST(LogMerge, ShortDateSortsAsItsStamp) {
  EXPECT_EQ(merged({line("a1", "08/May/2025:07:00:00 +0000"), line("b1", "08/May/2025")}),
            (std::vector<std::string>{"1:1 b1", "0:1 a1"}));
}

// With a LogFormat the time is the format's, also on lines whose fourth field is a
// bracketed date of the usual shape.
TEST(LogMerge, LogFormatTimeDecides) {
  format_error error;
  ASSERT_TRUE(log_format_compile("%h %l %u [%{X-Stamp}i] \"%r\" %t", active_format, error));
  log_format_active = true;
  const auto stamped = [](const char* host, const char* decoy, const char* time) {
    return std::string(host) + " - - [" + decoy + "] \"GET / HTTP/1.0\" [" + time + "]\n";
  };
  const std::vector<std::string> order =
      merged({stamped("a1", "08/May/2025:09:00:00 +0000", "08/May/2025:07:00:00 +0000"),
              stamped("b1", "08/May/2025:06:00:00 +0000", "08/May/2025:08:00:00 +0000")});
  log_format_active = false;
  EXPECT_EQ(order, (std::vector<std::string>{"0:1 a1", "1:1 b1"}));
}

// An over-long line has no time and keeps its place in its log; the rest of it is
// dropped from its own log, by the caller or, if the caller does not, by the merge.
TEST(LogMerge, OverlongLineStaysWithItsLog) {
  const std::string overlong = "c " + std::string(9000, 'x') + "\n";
  const std::vector<std::string> logs = {
      line("a1", "08/May/2025:07:00:00 +0000") + line("a2", "08/May/2025:07:00:02 +0000"),
      line("b1", "08/May/2025:07:00:01 +0000") + overlong + line("b3", "08/May/2025:07:00:01 +0000")};
  const std::vector<std::string> expected = {"0:1 a1", "1:1 b1", "1:2 =long", "1:3 b3", "0:2 a2"};
  EXPECT_EQ(merged(logs, true), expected);
  EXPECT_EQ(merged(logs, false), expected);
}

// The rest of an over-long line goes to the echo as the single log's would.
TEST(LogMerge, DropRestEchoesTheRest) {
  const std::string rest(5000, 'r');
  const std::string a = std::string(line_size - 1, 'a') + rest + "\n";
  const std::string b = line("b1", "08/May/2025:07:00:00 +0000");
  log_stream* streams[] = {log_stream_open_memory(a.data(), a.size()),
                           log_stream_open_memory(b.data(), b.size())};
  const char* names[] = {"a.log", "b.log"};
  ASSERT_TRUE(merge_start(streams, names, 2));
  EXPECT_EQ(merge_log_count(), 2);
  EXPECT_STREQ(merge_log_name(1), "b.log");
  char buf[line_size];
  line_origin origin;
  ASSERT_EQ(merge_read_line(buf, line_size, origin), line_size - 1);
  EXPECT_EQ(origin.log, 0);
  static std::string echoed;
  echoed.clear();
  merge_drop_rest(buf, line_size, [](const char* text, bool) { echoed += text; });
  EXPECT_EQ(echoed, rest + "\n");
  ASSERT_GT(merge_read_line(buf, line_size, origin), 0);
  EXPECT_EQ(origin.log, 1);
  EXPECT_EQ(merge_read_line(buf, line_size, origin), 0);
  merge_stop();
}

// A damaged compressed log ends where it can no longer be read; the others go on, and
// the damage is known for that log alone.
TEST(LogMerge, DamagedLogAmongSoundOnes) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += line("a", "08/May/2025:07:00:00 +0000");
  const std::string packed = compressors::bzip2(text);
  const std::string cut = packed.substr(0, packed.size() - 20);
  const std::string b = line("b1", "08/May/2025:09:00:00 +0000");
  log_stream* streams[] = {log_stream_open_memory(cut.data(), cut.size()),
                           log_stream_open_memory(b.data(), b.size())};
  const char* names[] = {"a.log.bz2", "b.log"};
  ASSERT_TRUE(merge_start(streams, names, 2));
  char buf[line_size];
  line_origin origin;
  int from_b = 0;
  while (merge_read_line(buf, line_size, origin)) from_b += origin.log == 1 ? 1 : 0;
  EXPECT_EQ(from_b, 1);
  EXPECT_TRUE(merge_log_failed(0));
  EXPECT_FALSE(merge_log_failed(1));
  merge_stop();
}

}  // namespace
