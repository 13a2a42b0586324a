// Places in a log's text and the positions of the incremental runs: a stream shows
// its first bytes without handing them out, continues exactly at a place after a line
// end (plain, compressed or in memory, within its first block or far beyond), is read
// whole when the place does not fit its text, ends at its last line end when asked,
// and counts its place in decoded bytes; the known positions are matched by the bytes
// each one hashed, and the run's logs make the new list.
#include "intake/log_positions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings_guard.h"
#include "intake/compressors.h"
#include "intake/log_input.h"
#include "stats/positions.h"

namespace {

// Lines of varied lengths, some ending in CRLF, over more than three blocks of 1 MiB.
std::string many_lines(size_t size) {
  std::string text;
  unsigned n = 0;
  while (text.size() < size) {
    text += "192.0.2." + std::to_string(n % 250) + " - - [01/Mar/2024:10:00:00 +0000] \"GET /" +
            std::string(n % 97, 'a') + " HTTP/1.1\" 200 " + std::to_string(n) + " \"-\" \"ua\"";
    text += n % 5 == 0 ? "\r\n" : "\n";
    ++n;
  }
  return text;
}

// The places just after a line end: near the start, within the first block, just past
// it, far beyond it, and the end.
std::vector<size_t> line_ends(const std::string& text) {
  std::vector<size_t> ends;
  for (size_t want : {size_t{1}, size_t{5000}, size_t{1} << 20, (size_t{1} << 20) + 1, text.size() / 2, text.size()}) {
    size_t at = text.find('\n', want > 0 ? want - 1 : 0);
    if (at != std::string::npos) ends.push_back(at + 1);
  }
  return ends;
}

// Everything the process-wide stream hands out in blocks from where it stands.
std::string rest_of_log() {
  std::string text;
  char buf[65536];
  while (const size_t got = log_read_block(buf, sizeof buf)) text.append(buf, got);
  return text;
}

struct source {
  const char* name;
  std::string (*pack)(const std::string&);  // nullptr: plain
};

const source sources[] = {{"plain", nullptr},      {"gzip", compressors::gzip},
                          {"bzip2", compressors::bzip2}, {"xz", compressors::xz},
                          {"zstd", compressors::zstd}};

TEST(LogPlaces, ResumeContinuesExactlyAtTheLineEnd) {
  const std::string text = many_lines(size_t{5} << 19);
  for (const source& src : sources) {
    SCOPED_TRACE(src.name);
    temp_file log(src.pack != nullptr ? src.pack(text) : text, "access.log");
    for (size_t offset : line_ends(text)) {
      SCOPED_TRACE(offset);
      ASSERT_TRUE(log_open(log.path.c_str()));
      log_stream& s = *log_opened_stream();
      EXPECT_TRUE(log_stream_is_file(s));
      const unsigned char* bytes = nullptr;
      ASSERT_EQ(log_stream_prefix(s, identity_length, bytes), identity_length);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), identity_length),
                text.substr(0, identity_length));
      EXPECT_TRUE(log_stream_resume(s, offset));
      EXPECT_EQ(log_stream_prefix(s, identity_length, bytes), 0u) << "only at the start";
      EXPECT_TRUE(rest_of_log() == text.substr(offset));
      EXPECT_EQ(log_stream_offset(s), text.size());
      EXPECT_FALSE(log_failed());
      log_close();
    }
  }
}

// A place the text cannot have (inside a line, beyond the end) leaves the stream at its
// start: the log is read whole, as a new one.
TEST(LogPlaces, APlaceThatDoesNotFitReadsTheWholeLog) {
  const std::string text = many_lines(size_t{5} << 19);
  const size_t inside_first_block = text.find('\n', 3000) + 3;
  const size_t inside_later_block = text.find('\n', size_t{3} << 19) + 3;
  for (const source& src : sources) {
    SCOPED_TRACE(src.name);
    temp_file log(src.pack != nullptr ? src.pack(text) : text, "access.log");
    for (uint64_t offset : {uint64_t{inside_first_block}, uint64_t{inside_later_block},
                            uint64_t{text.size() + 1}, uint64_t{1} << 40}) {
      SCOPED_TRACE(offset);
      ASSERT_TRUE(log_open(log.path.c_str()));
      EXPECT_FALSE(log_stream_resume(*log_opened_stream(), offset));
      EXPECT_TRUE(rest_of_log() == text);
      EXPECT_FALSE(log_failed());
      log_close();
    }
  }
}

// Asked to, a plain log ends at its last line end as it stands when opened, so that a
// line still being written is read whole by the next run; a compressed log, which no
// one writes to, is read to its end.
TEST(LogPlaces, APlainLogEndsAtItsLastLineEnd) {
  const std::string lines = many_lines(size_t{3} << 19);
  const std::string partial = "192.0.2.9 - - [01/Mar/2024:10:0";
  for (const source& src : sources) {
    SCOPED_TRACE(src.name);
    temp_file log(src.pack != nullptr ? src.pack(lines + partial) : lines + partial, "access.log");
    ASSERT_TRUE(log_open(log.path.c_str()));
    EXPECT_EQ(log_stream_end_at_last_line(*log_opened_stream()), src.pack == nullptr);
    const std::string read = rest_of_log();
    EXPECT_TRUE(read == (src.pack == nullptr ? lines : lines + partial));
    EXPECT_EQ(log_stream_offset(*log_opened_stream()), read.size());
    log_close();
  }
  // Without a line end nothing is read; in memory the same holds.
  temp_file no_line(partial, "access.log");
  ASSERT_TRUE(log_open(no_line.path.c_str()));
  EXPECT_TRUE(log_stream_end_at_last_line(*log_opened_stream()));
  EXPECT_EQ(rest_of_log(), "");
  log_close();
  const std::string memory = lines + partial;
  ASSERT_TRUE(log_open_memory(memory.data(), memory.size()));
  EXPECT_TRUE(log_stream_end_at_last_line(*log_opened_stream()));
  EXPECT_TRUE(rest_of_log() == lines);
  log_close();
}

// The place counts decoded bytes, carriage returns included, also when the lines are
// read one by one.
TEST(LogPlaces, LineReadsCountTheirBytes) {
  const std::string text = many_lines(size_t{3} << 19);
  temp_file log(compressors::gzip(text), "access.log.gz");
  log_stream* s = log_stream_open(log.path.c_str());
  ASSERT_NE(s, nullptr);
  size_t thousandth = 0;
  for (int i = 0; i < 1000; ++i) thousandth = text.find('\n', thousandth) + 1;
  char buf[4096];
  size_t lines = 0;
  while (log_stream_read_line(*s, buf, sizeof buf) != 0) {
    if (++lines == 1000) {
      EXPECT_EQ(log_stream_offset(*s), thousandth);
    }
  }
  EXPECT_EQ(log_stream_offset(*s), text.size());
  log_stream_close(s);
}

// The positions: known entries, then the run's logs taken one by one.
struct PositionsTest : ::testing::Test {
  void SetUp() override { positions_clear(); }
  void TearDown() override { positions_clear(); }

  static log_position entry_for(const std::string& text, size_t hashed, uint64_t offset) {
    return {identity_hash(text.data(), hashed), static_cast<uint32_t>(hashed), offset};
  }
};

// A log resumes at the entry its first bytes match, whatever the log's name or
// compression; of two matching entries the one that hashed more bytes wins; an entry
// that hashed more bytes than the log now has does not match.
TEST_F(PositionsTest, TheEntryThatHashedMostOfTheLogWins) {
  const std::string text = many_lines(size_t{1} << 16);
  const size_t early = text.find('\n', 100) + 1, later = text.find('\n', 20000) + 1;
  ASSERT_TRUE(position_append(entry_for(text, 300, early)));  // seen when it was short
  log_position best = entry_for(text, identity_length, later);
  best.lines = 77;
  ASSERT_TRUE(position_append(best));
  ASSERT_TRUE(position_append(entry_for("x" + text, identity_length, 5)));  // another log
  const std::string packed = compressors::xz(text);
  log_stream* s = log_stream_open_memory(packed.data(), packed.size());
  ASSERT_NE(s, nullptr);
  positions_begin_run();
  EXPECT_TRUE(position_start(*s));
  EXPECT_EQ(resumed_logs(), 1);
  EXPECT_EQ(position_line_base(s), 77u);  // its lines are numbered on from there
  char buf[4096];
  ASSERT_GT(log_stream_read_line(*s, buf, sizeof buf), 0);
  EXPECT_EQ(std::string(buf), text.substr(later, text.find('\n', later) + 1 - later));
  while (log_stream_read_line(*s, buf, sizeof buf) != 0) {
  }
  position_note_lines(s, 1234);
  positions_capture();
  log_stream_close(s);
  positions_finish_run();
  // The log's new entry replaces both entries it matched; the other log's stays.
  ASSERT_EQ(known_position_count, 2);
  EXPECT_EQ(known_positions[0].hash, identity_hash(text.data(), identity_length));
  EXPECT_EQ(known_positions[0].offset, text.size());
  EXPECT_EQ(known_positions[0].lines, 1234u);
  EXPECT_EQ(known_positions[1].offset, 5u);

  // A log shorter than the entries' hashed bytes, or whose first bytes differ (a log
  // truncated and written anew), is read whole.
  const std::string fresh = "192.0.2.1 - - [02/Mar/2024:00:00:00 +0000] \"GET / HTTP/1.1\" 200 1\n";
  const std::string rewritten = text.substr(0, 200);
  for (const std::string* other : {&fresh, &rewritten}) {
    log_stream* o = log_stream_open_memory(other->data(), other->size());
    ASSERT_NE(o, nullptr);
    positions_begin_run();
    EXPECT_TRUE(position_start(*o));
    EXPECT_EQ(resumed_logs(), 0);
    EXPECT_EQ(log_stream_offset(*o), 0u);
    positions_finish_run();
    log_stream_close(o);
  }
}

// The new list: the run's logs in order (one that read nothing left out), then the
// earlier entries no log matched, at most position_limit of them.
TEST_F(PositionsTest, TheNewListKeepsTheRunsLogsFirst) {
  for (int i = 0; i < position_limit; ++i)
    ASSERT_TRUE(position_append({static_cast<uint64_t>(i), identity_length, 10}));
  EXPECT_FALSE(position_append({1, identity_length, 10}));
  EXPECT_FALSE(position_append({1, 0, 10}));
  const std::string a = "a line\n", b = "b line\n", empty;
  positions_begin_run();
  std::vector<log_stream*> streams;
  for (const std::string* text : {&a, &empty, &b}) {
    streams.push_back(log_stream_open_memory(text->data(), text->size()));
    ASSERT_NE(streams.back(), nullptr);
    EXPECT_EQ(position_start(*streams.back()), !text->empty());
  }
  EXPECT_EQ(positioned_logs(), 2);
  char buf[64];
  for (log_stream* s : streams)
    while (log_stream_read_line(*s, buf, sizeof buf) != 0) {
    }
  positions_capture();
  for (log_stream* s : streams) log_stream_close(s);
  positions_finish_run();
  ASSERT_EQ(known_position_count, position_limit);
  EXPECT_EQ(known_positions[0].hash, identity_hash(a.data(), a.size()));
  EXPECT_EQ(known_positions[0].hashed, a.size());
  EXPECT_EQ(known_positions[0].offset, a.size());
  EXPECT_EQ(known_positions[1].hash, identity_hash(b.data(), b.size()));
  EXPECT_EQ(known_positions[2].hash, 0u);
  EXPECT_EQ(known_positions[position_limit - 1].hash, static_cast<uint64_t>(position_limit - 3));
}

// Two logs of one run with the same first bytes are the same log; an empty log has no
// identity and is never the same as another.
TEST(LogIdentity, SameFirstBytesAreTheSameLog) {
  const std::string text = many_lines(10000);
  const std::string packed = compressors::gzip(text);
  log_stream* plain = log_stream_open_memory(text.data(), text.size());
  log_stream* gz = log_stream_open_memory(packed.data(), packed.size());
  log_stream* e1 = log_stream_open_memory("", 0);
  log_stream* e2 = log_stream_open_memory("", 0);
  const std::string longer = text + "more\n";
  log_stream* grown = log_stream_open_memory(longer.data(), longer.size());
  const std::string small = text.substr(0, 500);
  log_stream* short_one = log_stream_open_memory(small.data(), small.size());
  EXPECT_TRUE(same_identity(identify_log(*plain), identify_log(*gz)));
  EXPECT_TRUE(same_identity(identify_log(*plain), identify_log(*grown)));
  EXPECT_FALSE(same_identity(identify_log(*plain), identify_log(*short_one)));
  EXPECT_FALSE(same_identity(identify_log(*e1), identify_log(*e2)));
  for (log_stream* s : {plain, gz, e1, e2, grown, short_one}) log_stream_close(s);
}

}  // namespace
