// The log stream: the line reads must be indistinguishable from the C library's
// line read, buffer byte for buffer byte, on plain and on compressed input.
#include "intake/log_input.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/temp_dir.h"
#include "base/test_files.h"
#include "driver/settings_guard.h"
#include "intake/compressors.h"

namespace {

// Every read as the C library gives it: the whole buffer after each read (the part
// behind the terminator keeps the fill byte), so the terminator's place is compared
// too, embedded NUL bytes included.
std::vector<std::string> reference_reads(const std::string& path, int max) {
  std::vector<std::string> reads;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return reads;
  std::vector<char> buf(static_cast<size_t>(max));
  for (;;) {
    std::memset(buf.data(), '\x5a', buf.size());
    if (std::fgets(buf.data(), max, f) == nullptr) break;
    reads.emplace_back(buf.data(), buf.size());
  }
  std::fclose(f);
  return reads;
}

// Every read of a log opened by open (false: nothing read), as reference_reads has them.
template <typename Open>
std::vector<std::string> reads_of(Open open, int max) {
  std::vector<std::string> reads;
  if (!open()) return reads;
  std::vector<char> buf(static_cast<size_t>(max));
  for (;;) {
    std::memset(buf.data(), '\x5a', buf.size());
    if (!log_read_line(buf.data(), max)) break;
    reads.emplace_back(buf.data(), buf.size());
  }
  log_close();
  return reads;
}

std::vector<std::string> stream_reads(const char* path, int max) {
  return reads_of([path] { return log_open(path); }, max);
}

std::vector<std::string> memory_reads(const std::string& bytes, int max) {
  return reads_of([&bytes] { return log_open_memory(bytes.data(), bytes.size()); }, max);
}

// Lines of random lengths (some far beyond one read, some with NUL bytes) over more
// than two blocks, so that lines straddle block ends.
std::string random_log(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) {
    const int kind = static_cast<int>(random() % 10);
    size_t length = kind == 0 ? random() % 9000 : random() % 200;
    for (size_t i = 0; i < length; ++i) {
      const int c = static_cast<int>(random() % 64);
      text += c == 0 ? '\0' : static_cast<char>(' ' + c);
    }
    if (kind != 1) text += '\n';
  }
  text += "last line without end";
  return text;
}

std::string gzip_member(const std::string& text) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&zs, text.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

struct named_bytes {
  const char* name;
  std::string bytes;
};

// The damage every compressed format must fail on, made from one good stream: cut at
// its half, a byte in its middle changed, bytes after its end that begin no stream.
std::vector<named_bytes> damaged_forms(const std::string& packed) {
  std::string flipped = packed;
  flipped[packed.size() / 2] = static_cast<char>(flipped[packed.size() / 2] ^ 0x55);
  return {{"cut short", packed.substr(0, packed.size() / 2)},
          {"damaged data", flipped},
          {"garbage after the stream", packed + "garbage"}};
}

TEST(LogInput, ReadsLikeTheCLibrary) {
  const std::string text = random_log(size_t{5} << 19, 7);
  temp_file plain(text, "access.log");
  for (int max : {4096, 100, 2}) {
    SCOPED_TRACE(max);
    const std::vector<std::string> expected = reference_reads(plain.path, max);
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_TRUE(stream_reads(plain.path.c_str(), max) == expected);
    EXPECT_FALSE(log_failed());
  }
}

TEST(LogInput, LineBoundaries) {
  const std::string full(4094, 'x');
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"4094 characters and end of line fill one read", full + "\nnext\n", {full + "\n", "next\n"}},
      {"4095 characters leave the end of line to the next read", full + "y\nz\n",
       {full + "y", "\n", "z\n"}},
      {"last line without end of line", "a\nb", {"a\n", "b"}},
      {"empty lines", "\n\n", {"\n", "\n"}},
      {"empty file", "", {}},
      {"first byte looks compressed, second does not", "\x1f" "abc\n", {"\x1f" "abc\n"}},
      {"one byte", "\x1f", {"\x1f"}},
      {"CRLF lines read as LF lines", "a b\r\n\r\nc\r\n", {"a b\n", "\n", "c\n"}},
      {"a carriage return elsewhere stays", "a\rb\n\r\rc\nd\r", {"a\rb\n", "\r\rc\n", "d\r"}},
      {"CRLF at the end of a full read", full.substr(1) + "\r\nz\n", {full.substr(1) + "\n", "z\n"}},
      {"CR ending a read, LF the next", full + "\r\n", {full + "\r", "\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    temp_file file(c.text);
    ASSERT_TRUE(log_open(file.path.c_str()));
    std::vector<std::string> lines;
    char buf[4096];
    while (log_read_line(buf, sizeof buf)) lines.emplace_back(buf);
    EXPECT_FALSE(log_read_line(buf, sizeof buf));
    log_close();
    EXPECT_EQ(lines, c.lines);
    EXPECT_FALSE(log_failed());
  }
}

TEST(LogInput, EmbeddedNulIsCopied) {
  temp_file file(std::string("ab\0cd\nef\n", 9));
  ASSERT_TRUE(log_open(file.path.c_str()));
  char buf[16];
  EXPECT_EQ(log_read_line(buf, sizeof buf), 6);  // the NUL counts as read
  EXPECT_EQ(std::string(buf, 7), std::string("ab\0cd\n\0", 7));
  EXPECT_EQ(log_read_line(buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "ef\n");
  log_close();
}

TEST(LogInput, MissingFileCannotBeOpened) {
  EXPECT_FALSE(log_open("/nonexistent/access.log"));
  char buf[16];
  EXPECT_FALSE(log_read_line(buf, sizeof buf));
  log_close();
}

TEST(LogInput, CompressedLogReadsLikeThePlainOne) {
  const std::string first = random_log(size_t{3} << 19, 11);
  const std::string second = "host - - [01/Jan/2024:00:00:00 +0000] \"GET / HTTP/1.0\" 200 1\n";
  temp_file plain(first + second, "access.log");
  // Two members, the second starting inside the last line of the first.
  temp_file packed(gzip_member(first) + gzip_member(second), "access.log.gz");
  const std::vector<std::string> expected = reference_reads(plain.path, 4096);
  EXPECT_TRUE(stream_reads(packed.path.c_str(), 4096) == expected);
  EXPECT_FALSE(log_failed());

  temp_file empty_member(gzip_member("") + gzip_member("a\n"), "empty.gz");
  EXPECT_EQ(stream_reads(empty_member.path.c_str(), 4096).size(), 1u);
  EXPECT_FALSE(log_failed());
}

TEST(LogInput, DamagedCompressedLogFails) {
  const std::string text = random_log(size_t{1} << 18, 3);
  const std::string packed = gzip_member(text);
  std::vector<named_bytes> cases = damaged_forms(packed);
  cases.push_back({"cut before the trailer", packed.substr(0, packed.size() - 4)});
  cases.push_back({"magic bytes only", "\x1f\x8b"});
  for (const named_bytes& c : cases) {
    SCOPED_TRACE(c.name);
    temp_file file(c.bytes, "damaged.gz");
    stream_reads(file.path.c_str(), 4096);
    EXPECT_TRUE(log_failed());
    EXPECT_EQ(log_input_failure().fault, log_fault::damaged);
  }
  // A good stream opened afterwards starts without the failure.
  temp_file good(packed, "good.gz");
  EXPECT_FALSE(stream_reads(good.path.c_str(), 4096).empty());
  EXPECT_FALSE(log_failed());
}

// A read call of the test's in the streams' place while it lives.
struct read_seam {
  explicit read_seam(ssize_t (*call)(int fd, void* buf, size_t size)) { log_source_read = call; }
  ~read_seam() { log_source_read = ::read; }
  read_seam(const read_seam&) = delete;
  read_seam& operator=(const read_seam&) = delete;
};

// A read call that fails with EIO once `after` bytes have been read.
struct failing_reads {
  static inline size_t after = 0;
  static inline size_t done = 0;
  static ssize_t read(int fd, void* buf, size_t size) {
    if (done >= after) {
      errno = EIO;
      return -1;
    }
    if (size > after - done) size = after - done;
    const ssize_t got = ::read(fd, buf, size);
    if (got > 0) done += static_cast<size_t>(got);
    return got;
  }
  static ssize_t (*from(size_t bytes))(int, void*, size_t) {
    after = bytes;
    done = 0;
    return read;
  }
};

// A read that fails is no end of the log: the text before it is handed out, then the
// log ends as unreadable with the call's errno, whether it is read by lines, by blocks
// or as a stream of its own, plain or compressed (never taken for damage).
TEST(LogInput, FailedReadEndsTheLogUnreadable) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "line " + std::to_string(i) + " of the log\n";
  temp_file plain(text, "access.log");
  temp_file packed(compressors::gzip(text), "access.log.gz");
  enum { lines, blocks, stream };
  for (const temp_file* file : {&plain, &packed}) {
    for (int way : {lines, blocks, stream}) {
      SCOPED_TRACE(file->path + " way " + std::to_string(way));
      const read_seam failing(failing_reads::from(file == &plain ? (size_t{1} << 20) + 17 : 100000));
      std::string got;
      char buf[4096];
      log_failure failure;
      if (way == stream) {
        log_stream* s = log_stream_open(file->path.c_str());
        ASSERT_NE(s, nullptr);
        while (const int n = log_stream_read_line(*s, buf, sizeof buf)) got.append(buf, static_cast<size_t>(n));
        failure = log_stream_failure(*s);
        log_stream_close(s);
      } else {
        ASSERT_TRUE(log_open(file->path.c_str()));
        if (way == lines)
          while (const int n = log_read_line(buf, sizeof buf)) got.append(buf, static_cast<size_t>(n));
        else
          while (const size_t n = log_read_block(buf, sizeof buf)) got.append(buf, n);
        log_close();
        EXPECT_TRUE(log_failed());
        failure = log_input_failure();
      }
      EXPECT_EQ(failure.fault, log_fault::unreadable);
      EXPECT_EQ(failure.error, EIO);
      EXPECT_GT(got.size(), 0u);
      EXPECT_LT(got.size(), text.size());
      EXPECT_EQ(text.compare(0, got.size(), got), 0);
    }
  }
}

// A directory is refused when it is opened, with EISDIR.
TEST(LogInput, DirectoryIsNoLog) {
  const std::string dir = test_support::make_temp_dir("tv_logdir_");
  errno = 0;
  EXPECT_FALSE(log_open(dir.c_str()));
  EXPECT_EQ(errno, EISDIR);
  errno = 0;
  EXPECT_EQ(log_stream_open(dir.c_str()), nullptr);
  EXPECT_EQ(errno, EISDIR);
  ::rmdir(dir.c_str());
}

// A log in memory reads exactly as the same bytes in a file: plain, compressed, empty
// and damaged.
TEST(LogInput, MemoryReadsLikeTheFile) {
  const std::string text = random_log(size_t{3} << 19, 5);
  const std::string packed = gzip_member(text);
  const named_bytes cases[] = {
      {"plain over several blocks", text},
      {"compressed", packed + gzip_member("tail\n")},
      {"damaged", packed.substr(0, packed.size() / 2)},
      {"empty", ""},
      {"one byte", "\x1f"},
  };
  for (const named_bytes& c : cases) {
    SCOPED_TRACE(c.name);
    temp_file file(c.bytes);
    const std::vector<std::string> expected = stream_reads(file.path.c_str(), 4096);
    const bool failed = log_failed();
    EXPECT_TRUE(memory_reads(c.bytes, 4096) == expected);
    EXPECT_EQ(log_failed(), failed);
  }
}

// The rest ends with its first read that is not full: one that holds its end of line,
// even when that read fills the buffer.
TEST(LogInput, DropRestReadsToTheEndOfTheLine) {
  for (const size_t length : {size_t{98}, size_t{99 * 90 - 1}, size_t{9000}}) {
    SCOPED_TRACE(length);
    const std::string rest(length, 'r');
    const std::string text = std::string(99, 'a') + rest + "\nnext\n";
    ASSERT_TRUE(log_open_memory(text.data(), text.size()));
    char buf[100];
    ASSERT_EQ(log_read_line(buf, sizeof buf), 99);
    EXPECT_TRUE(log_read_full(buf, 99, sizeof buf));
    static std::string echoed;
    static int ends;
    echoed.clear();
    ends = 0;
    log_drop_rest(buf, sizeof buf, [](const char* t, bool last) {
      echoed += t;
      ends += last ? 1 : 0;
    });
    EXPECT_EQ(echoed, rest + "\n");
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(log_read_line(buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "next\n");
    log_close();
  }
}

// Every format, in two streams (members, frames) one after the other, the second
// starting inside the last line of the first, reads as the plain text does.
TEST(LogInput, EveryCompressionReadsLikeThePlainLog) {
  const std::string first = random_log(size_t{3} << 19, 13);
  const std::string second = "host - - [01/Jan/2024:00:00:00 +0000] \"GET / HTTP/1.0\" 200 1\n";
  temp_file plain(first + second, "access.log");
  const std::vector<std::string> expected = reference_reads(plain.path, 4096);
  for (const compressors::format& f : compressors::all) {
    SCOPED_TRACE(f.name);
    const std::string packed = f.pack(first) + f.pack(second);
    ASSERT_FALSE(packed.empty());
    temp_file file(packed, "access.log.1");  // the name says nothing of the format
    EXPECT_TRUE(stream_reads(file.path.c_str(), 4096) == expected);
    EXPECT_FALSE(log_failed());
    EXPECT_TRUE(memory_reads(packed, 4096) == expected);
    EXPECT_FALSE(log_failed());
  }
}

// The whole text taken by block reads of changing sizes, with a line read now and then
// in between (the threaded reader's first bytes come after the format check's line
// reads), from a plain file, from memory and from every format.
std::string blocks_of(bool opened) {
  std::string text;
  if (!opened) return text;
  static char buf[70000];
  for (size_t round = 0;; ++round) {
    size_t got;
    if (round % 5 == 3) {
      got = static_cast<size_t>(log_read_line(buf, 100));
    } else {
      got = log_read_block(buf, 1 + (round * 7919) % sizeof buf);
    }
    if (got == 0) break;
    text.append(buf, got);
  }
  log_close();
  return text;
}

TEST(LogInput, BlockReadsGiveTheWholeText) {
  const std::string text = random_log(size_t{3} << 19, 19);
  temp_file plain(text, "access.log");
  EXPECT_TRUE(blocks_of(log_open(plain.path.c_str())) == text);
  EXPECT_TRUE(blocks_of(log_open_memory(text.data(), text.size())) == text);
  for (const compressors::format& f : compressors::all) {
    SCOPED_TRACE(f.name);
    const std::string packed = f.pack(text);
    temp_file file(packed, "access.log.1");
    EXPECT_TRUE(blocks_of(log_open(file.path.c_str())) == text);
    EXPECT_FALSE(log_failed());
  }
}

// A stream cut short, a damaged byte, or bytes after the last stream that begin none
// fail the input, in every format; what was decoded before is handed out.
TEST(LogInput, EveryDamagedCompressionFails) {
  const std::string text = random_log(size_t{1} << 18, 17);
  for (const compressors::format& f : compressors::all) {
    const std::string packed = f.pack(text);
    std::vector<named_bytes> cases = damaged_forms(packed);
    cases.push_back({"last byte missing", packed.substr(0, packed.size() - 1)});
    for (const named_bytes& c : cases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.name);
      memory_reads(c.bytes, 4096);
      EXPECT_TRUE(log_failed());
    }
  }
}

// Zero bytes after the last gzip member end the stream (gzip -d accepts them);
// anything after zero bytes, or else after the member, is still damage.
TEST(LogInput, ZeroPaddingEndsAGzipStream) {
  const std::string text = random_log(size_t{3} << 19, 19);
  const std::string packed = gzip_member(text);
  const std::vector<std::string> expected = memory_reads(text, 4096);
  const struct {
    const char* name;
    std::string bytes;
    bool fails;
  } cases[] = {
      {"one zero byte", packed + std::string(1, '\0'), false},
      {"zeros beyond two blocks", packed + std::string(size_t{5} << 19, '\0'), false},
      {"two members, then zeros", gzip_member(text.substr(0, 1000)) + gzip_member(text.substr(1000)) +
                                      std::string(512, '\0'), false},
      {"zeros, then a byte", packed + std::string(512, '\0') + "x", true},
      {"zeros, then a member", packed + std::string(512, '\0') + gzip_member("a\n"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    temp_file file(c.bytes, "padded.gz");
    const std::vector<std::string> got = stream_reads(file.path.c_str(), 4096);
    EXPECT_EQ(log_failed(), c.fails);
    if (!c.fails) {
      EXPECT_TRUE(got == expected);
    }
  }
}

// An empty stream (member, frame) before the one that holds the text, in every format:
// the reader goes on to the next one, and the text reads as the plain log.
TEST(LogInput, EmptyStreamBeforeTheText) {
  const std::string text = random_log(size_t{1} << 18, 31);
  const std::vector<std::string> expected = memory_reads(text, 4096);
  for (const compressors::format& f : compressors::all) {
    SCOPED_TRACE(f.name);
    const std::string packed = f.pack("") + f.pack(text);
    EXPECT_TRUE(memory_reads(packed, 4096) == expected);
    EXPECT_FALSE(log_failed());
  }
}

// A read call giving at most the next of a cycle of small sizes, from one byte on: the
// first read of a pipe may hold one byte, before the magic bytes are all there.
size_t short_read_calls = 0;
ssize_t short_read(int fd, void* buf, size_t size) {
  static const size_t sizes[] = {1, 2, 1, 5, 3, 4096, 1, 65536};
  const size_t most = sizes[short_read_calls++ % (sizeof sizes / sizeof sizes[0])];
  return ::read(fd, buf, size < most ? size : most);
}

TEST(LogInput, ShortReadsAsFromAPipe) {
  const std::string text = random_log(size_t{1} << 17, 37);
  const std::vector<std::string> expected = memory_reads(text, 4096);
  temp_file plain(text, "access.log");
  {
    short_read_calls = 0;
    const read_seam pipe_like(short_read);
    EXPECT_TRUE(stream_reads(plain.path.c_str(), 4096) == expected);
  }
  for (const compressors::format& f : compressors::all) {
    SCOPED_TRACE(f.name);
    temp_file file(f.pack(text), "access.log.1");
    short_read_calls = 0;
    const read_seam pipe_like(short_read);
    EXPECT_TRUE(stream_reads(file.path.c_str(), 4096) == expected);
    EXPECT_FALSE(log_failed());
  }
}

// The lines of a stream read through its own reads, parked (closed) after every few
// of them, as the merge parks a log it does not need yet.
std::vector<std::string> parked_reads(log_stream& s, unsigned seed, bool& all_parked) {
  std::mt19937 random(seed);
  std::vector<std::string> reads;
  std::vector<char> buf(4096);
  all_parked = true;
  for (;;) {
    if (random() % 3 == 0) all_parked = log_stream_park(s) && all_parked;
    std::fill(buf.begin(), buf.end(), '\x5a');
    if (!log_stream_read_line(s, buf.data(), 4096)) break;
    reads.emplace_back(buf.data(), buf.size());
  }
  return reads;
}

// A parked log opened again goes on at its place, plain or compressed, also after the
// run has changed its directory (the log was named relative to the first one).
TEST(LogInput, ParkedLogGoesOnAtItsPlace) {
  const std::string text = random_log(size_t{3} << 18, 41);
  temp_file plain(text, "access.log");
  const std::vector<std::string> expected = reference_reads(plain.path, 4096);
  std::vector<std::pair<std::string, std::string>> logs = {{"plain", text}};
  for (const compressors::format& f : compressors::all) logs.emplace_back(f.name, f.pack(text));
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  for (const auto& [name, bytes] : logs) {
    SCOPED_TRACE(name);
    temp_file file(bytes, "access.log.1");
    ASSERT_EQ(::chdir(file.dir.c_str()), 0);
    log_stream* s = log_stream_open("access.log.1");
    ASSERT_EQ(::chdir(here), 0);
    ASSERT_NE(s, nullptr);
    bool all_parked = false;
    EXPECT_TRUE(parked_reads(*s, 43, all_parked) == expected);
    // A compressed log past its first block stays open; a plain one parks anywhere.
    if (name == "plain") {
      EXPECT_TRUE(all_parked);
    }
    EXPECT_FALSE(log_stream_failed(*s));
    EXPECT_EQ(log_stream_offset(*s), text.size());
    log_stream_close(s);
  }
}

// A parked log renamed away by a rotation (a new file made in its place), or removed:
// while descriptors are plentiful it keeps its file and is read on; under a low limit
// it is closed, and then ends as unreadable, never reading another file's text in its
// place.
TEST(LogInput, ParkedLogRotatedOrGone) {
  const std::string text = "first line\nsecond line\n";
  for (const bool low_limit : {false, true}) {
    for (const bool rotated : {true, false}) {
      SCOPED_TRACE(std::string(rotated ? "rotated" : "gone") + (low_limit ? ", low limit" : ""));
      temp_file file(text, "access.log");
      rlimit now{};
      getrlimit(RLIMIT_NOFILE, &now);
      const test_support::descriptor_limit limit(low_limit ? 200 : now.rlim_cur);
      log_stream* s = log_stream_open(file.path.c_str());
      ASSERT_NE(s, nullptr);
      char buf[4096];
      ASSERT_EQ(log_stream_read_line(*s, buf, sizeof buf), 11);
      ASSERT_TRUE(log_stream_park(*s));
      if (rotated) {
        // As a rotation does it: the old file renamed, a new one made in its place.
        ASSERT_EQ(::rename(file.path.c_str(), (file.path + ".1").c_str()), 0);
        test_support::write_file(file.path, "another log\n");
      } else {
        ::unlink(file.path.c_str());
      }
      if (low_limit) {
        EXPECT_EQ(log_stream_read_line(*s, buf, sizeof buf), 0);
        EXPECT_EQ(log_stream_failure(*s).fault, log_fault::unreadable);
        EXPECT_EQ(log_stream_failure(*s).error, rotated ? ESTALE : ENOENT);
      } else {
        ASSERT_EQ(log_stream_read_line(*s, buf, sizeof buf), 12);
        EXPECT_STREQ(buf, "second line\n");
        EXPECT_EQ(log_stream_read_line(*s, buf, sizeof buf), 0);
        EXPECT_FALSE(log_stream_failed(*s));
      }
      log_stream_close(s);
      ::unlink((file.path + ".1").c_str());
    }
  }
}

// Input that asks a decoder for more memory than it may have is not damaged: an xz
// block whose dictionary is beyond the decoder's limit, a zstd frame whose window is
// beyond the decoder's largest.
TEST(LogInput, DecoderWithoutMemoryIsNoDamage) {
  const std::string text = random_log(size_t{1} << 16, 47);
  // xz: the block header after the 12 bytes of the stream header; its LZMA2 property
  // byte (the dictionary size) set to 2 GiB, and the header's CRC32 made again.
  std::string xz = compressors::xz(text);
  const size_t header = 12;
  const size_t header_size = (static_cast<unsigned char>(xz[header]) + 1u) * 4u;
  const unsigned char flags = static_cast<unsigned char>(xz[header + 1]);
  size_t at = header + 2;
  const auto skip_number = [&xz, &at] {
    while (static_cast<unsigned char>(xz[at++]) & 0x80) {
    }
  };
  if (flags & 0x40) skip_number();  // compressed size
  if (flags & 0x80) skip_number();  // uncompressed size
  ASSERT_EQ(xz[at], 0x21);          // LZMA2
  ASSERT_EQ(xz[at + 1], 0x01);      // one property byte
  xz[at + 2] = 38;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(xz.data() + header),
                          static_cast<uInt>(header_size - 4));
  for (int i = 0; i < 4; ++i) xz[header + header_size - 4 + i] = static_cast<char>(crc >> (8 * i));
  // zstd: the window descriptor after the frame header descriptor, set to 2^28 bytes.
  std::string zstd = compressors::zstd_streamed(text);
  ASSERT_EQ(zstd[4] & 0x20, 0);  // no single segment: a window descriptor follows
  zstd[5] = static_cast<char>(18 << 3);
  for (const std::string* packed : {&xz, &zstd}) {
    SCOPED_TRACE(packed == &xz ? "xz" : "zstd");
    memory_reads(*packed, 4096);
    EXPECT_EQ(log_input_failure().fault, log_fault::no_memory);
  }
}

// Streams of their own read side by side, each as the process-wide stream would,
// and fail on their own.
TEST(LogInput, StreamsReadIndependently) {
  const std::string a = random_log(size_t{3} << 19, 23);
  const std::string b = random_log(size_t{1} << 19, 29);
  const std::string packed_b = compressors::xz(b);
  const std::string cut = compressors::zstd(a).substr(0, 5000);
  const std::vector<std::string> expected_a = memory_reads(a, 4096);
  const std::vector<std::string> expected_b = memory_reads(b, 4096);
  log_stream* sa = log_stream_open_memory(a.data(), a.size());
  log_stream* sb = log_stream_open_memory(packed_b.data(), packed_b.size());
  log_stream* sc = log_stream_open_memory(cut.data(), cut.size());
  ASSERT_TRUE(sa != nullptr && sb != nullptr && sc != nullptr);
  std::vector<std::string> got_a, got_b;
  char buf[4096];
  bool more_a = true, more_b = true;
  while (more_a || more_b) {
    for (int i = 0; i < 3 && more_a; ++i) {
      std::memset(buf, '\x5a', sizeof buf);
      more_a = log_stream_read_line(*sa, buf, sizeof buf) != 0;
      if (more_a) got_a.emplace_back(buf, sizeof buf);
    }
    if (more_b) {
      std::memset(buf, '\x5a', sizeof buf);
      more_b = log_stream_read_line(*sb, buf, sizeof buf) != 0;
      if (more_b) got_b.emplace_back(buf, sizeof buf);
    }
  }
  while (log_stream_read_line(*sc, buf, sizeof buf)) {
  }
  EXPECT_TRUE(got_a == expected_a);
  EXPECT_TRUE(got_b == expected_b);
  EXPECT_FALSE(log_stream_failed(*sa));
  EXPECT_FALSE(log_stream_failed(*sb));
  EXPECT_TRUE(log_stream_failed(*sc));
  log_stream_close(sa);
  log_stream_close(sb);
  log_stream_close(sc);
  EXPECT_EQ(log_stream_open("/nonexistent/access.log"), nullptr);
}

}  // namespace
