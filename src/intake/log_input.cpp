// The log stream: one file, standard input or a buffer in memory, read in blocks of
// 1 MiB and handed out line by line with the C library's line-read semantics. A stream
// that begins with the magic bytes of gzip, bzip2, xz or zstd goes through that
// format's own library into the same block, so the line reader never knows which kind
// it reads. Concatenated members (gzip), streams (bzip2, xz) and frames (zstd) are read
// to the end; zero bytes after the last gzip member end the stream as gzip -d accepts
// them, and anything else that does not decode is damage. The hot path is a memchr
// over the block and one copy per line; nothing is allocated per line. For the
// incremental runs a stream also knows its place in its text (the bytes handed out,
// counted in decoded text), shows its first bytes without handing them out, starts
// at a place an earlier run stopped at, and may end at its last line end. A named
// regular file may be parked between reads and opened again at its place.
#include "intake/log_input.h"

#include <bzlib.h>
#include <fcntl.h>
#include <lzma.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

constexpr size_t block_size = size_t{1} << 20;
constexpr size_t first_block_size = size_t{1} << 16;

// The most memory the xz decoder may take for one stream's dictionary; xz -9 needs
// 65 MiB, a hostile header could ask for 4 GiB.
constexpr uint64_t xz_memory_limit = uint64_t{1} << 30;

enum class source_kind { plain, gzip, bzip2, xz, zstd };

}  // namespace

struct log_stream {
  bool is_open = false;
  int fd = -1;  // -1: the bytes come from memory
  bool named = false;
  bool failed = false;  // the text ended early: why in fault (and error)
  log_fault fault = log_fault::none;
  int error = 0;  // the read call's errno for an unreadable source
  const unsigned char* memory = nullptr;  // memory source: [memory + memory_pos, memory_end)
  size_t memory_pos = 0;
  size_t memory_end = 0;
  source_kind kind = source_kind::plain;
  unsigned char* block = nullptr;  // text not yet handed out lies in [pos, end)
  size_t pos = 0;
  size_t end = 0;
  uint64_t text_before = 0;  // bytes of text before block[0]: the place is text_before + pos
  uint64_t source_pos = 0;   // bytes read from the file or pipe
  uint64_t limit = UINT64_MAX;  // a plain file's source is read up to here
  bool source_eof = false;  // the file or pipe has nothing more to give
  bool text_done = false;   // no more text will come into the block
  // A named regular file may be parked: its buffers and decoder released and the file
  // closed, its place kept in text_before (pos and end 0); the next read opens it
  // again by its name, checks that it is the same file and continues at that place.
  bool parked = false;
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
  // compressed only
  unsigned char* raw = nullptr;  // compressed bytes read from the source
  bool decoder_ready = false;
  bool member_open = false;  // inside a member or stream that has not reached its end
  bool padding = false;      // gzip: past the last member, only zero bytes may follow
  z_stream zs{};
  bz_stream bz{};
  lzma_stream xz = LZMA_STREAM_INIT;
  ZSTD_DCtx* zstd = nullptr;
  ZSTD_inBuffer zin{};
  size_t zstd_hint = 0;  // the last ZSTD_decompressStream result: 0 once a frame is complete
};

namespace {

log_stream in;
// Parked logs holding their file open. Changed only by the thread that opens the logs
// or takes its turn at the merge, one at a time.
int parked_open = 0;
log_failure input_failure;  // of the last log_open's stream (kept past log_close)
std::atomic<uint64_t> source_bytes{0};  // read from every log's source, for the progress line

// The text ends here, for the reason given; the first reason found is kept.
void stop_text(log_stream& in, log_fault fault, int error = 0) {
  if (!in.failed) {
    in.fault = fault;
    in.error = error;
  }
  in.failed = true;
  in.text_done = true;
}

// One read from the source; 0 and source_eof at its end. A read that fails ends the
// source too, and the text with it: the stream is unreadable, with the call's errno.
size_t read_source(log_stream& in, unsigned char* buf, size_t size) {
  if (in.fd < 0) {
    size_t take = in.memory_end - in.memory_pos;
    if (take > size) take = size;
    if (take == 0) in.source_eof = true;
    if (take != 0) std::memcpy(buf, in.memory + in.memory_pos, take);
    in.memory_pos += take;
    return take;
  }
  if (in.source_pos >= in.limit) {
    in.source_eof = true;
    return 0;
  }
  if (size > in.limit - in.source_pos) size = static_cast<size_t>(in.limit - in.source_pos);
  for (;;) {
    const ssize_t got = log_source_read(in.fd, buf, size);
    if (got > 0) {
      in.source_pos += static_cast<uint64_t>(got);
      source_bytes.fetch_add(static_cast<uint64_t>(got), std::memory_order_relaxed);
      return static_cast<size_t>(got);
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) stop_text(in, log_fault::unreadable, errno);
    in.source_eof = true;
    return 0;
  }
}

bool fill_plain(log_stream& in) {
  if (in.source_eof) return false;
  in.pos = 0;
  in.end = read_source(in, in.block, block_size);
  return in.end > 0;
}

// How much decoded text the next block takes: the first block of a compressed log is
// kept small, as a log read for its first line only (a merge's head, then parked)
// would otherwise decode far more than it hands out.
size_t fill_room(const log_stream& in) { return in.text_before == 0 ? first_block_size : block_size; }

void fail(log_stream& in) { stop_text(in, log_fault::damaged); }

// A decoder that cannot have the memory it needs.
void fail_memory(log_stream& in) { stop_text(in, log_fault::no_memory); }

// Past the last gzip member: every remaining byte must be zero.
void check_padding(log_stream& in) {
  for (;;) {
    for (uInt i = 0; i < in.zs.avail_in; ++i) {
      if (in.zs.next_in[i] != 0) {
        fail(in);
        return;
      }
    }
    in.zs.avail_in = 0;
    if (in.source_eof) break;
    in.zs.next_in = in.raw;
    in.zs.avail_in = static_cast<uInt>(read_source(in, in.raw, block_size));
  }
  in.text_done = true;
}

// Inflates into the whole block, reading compressed input as needed. A member that
// ends is followed by the next one as long as input remains, or by zero bytes up to
// the end; input that ends inside a member, or bytes that are no valid stream, mark
// the input as failed.
bool fill_gzip(log_stream& in) {
  const size_t room = fill_room(in);
  in.zs.next_out = in.block;
  in.zs.avail_out = static_cast<uInt>(room);
  while (in.zs.avail_out > 0) {
    if (in.zs.avail_in == 0 && !in.source_eof) {
      in.zs.next_in = in.raw;
      in.zs.avail_in = static_cast<uInt>(read_source(in, in.raw, room));
    }
    if (in.zs.avail_in == 0) {
      if (in.member_open) fail(in);
      in.text_done = true;
      break;
    }
    if (!in.member_open) {
      if (in.zs.next_in[0] == 0) {
        check_padding(in);
        break;
      }
      inflateReset(&in.zs);
      in.member_open = true;
    }
    const int rc = inflate(&in.zs, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      in.member_open = false;
      continue;
    }
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR && in.zs.avail_in == 0) continue;  // wants more input
    if (rc == Z_MEM_ERROR)
      fail_memory(in);
    else
      fail(in);
    break;
  }
  in.pos = 0;
  in.end = room - in.zs.avail_out;
  return in.end > 0;
}

// bzip2: streams one after the other, each started afresh; input that ends inside a
// stream, or bytes after a stream that do not begin another one, are damage.
bool fill_bzip2(log_stream& in) {
  const size_t room = fill_room(in);
  in.bz.next_out = reinterpret_cast<char*>(in.block);
  in.bz.avail_out = static_cast<unsigned>(room);
  while (in.bz.avail_out > 0) {
    if (in.bz.avail_in == 0 && !in.source_eof) {
      in.bz.next_in = reinterpret_cast<char*>(in.raw);
      in.bz.avail_in = static_cast<unsigned>(read_source(in, in.raw, room));
    }
    if (in.bz.avail_in == 0) {
      if (in.member_open) fail(in);
      in.text_done = true;
      break;
    }
    if (!in.member_open) {
      char* next_in = in.bz.next_in;
      const unsigned avail_in = in.bz.avail_in;
      char* next_out = in.bz.next_out;
      const unsigned avail_out = in.bz.avail_out;
      BZ2_bzDecompressEnd(&in.bz);
      in.bz = bz_stream{};
      if (BZ2_bzDecompressInit(&in.bz, 0, 0) != BZ_OK) {
        in.decoder_ready = false;
        fail_memory(in);  // the only way a start with these arguments fails
        break;
      }
      in.bz.next_in = next_in;
      in.bz.avail_in = avail_in;
      in.bz.next_out = next_out;
      in.bz.avail_out = avail_out;
      in.member_open = true;
    }
    const int rc = BZ2_bzDecompress(&in.bz);
    if (rc == BZ_STREAM_END) {
      in.member_open = false;
      continue;
    }
    if (rc == BZ_OK) continue;
    if (rc == BZ_MEM_ERROR)
      fail_memory(in);
    else
      fail(in);
    break;
  }
  in.pos = 0;
  in.end = room - in.bz.avail_out;
  return in.end > 0;
}

// xz: the decoder reads concatenated streams and their padding itself and reports the
// end only when the input ends where a stream may end.
bool fill_xz(log_stream& in) {
  const size_t room = fill_room(in);
  in.xz.next_out = in.block;
  in.xz.avail_out = room;
  while (in.xz.avail_out > 0) {
    if (in.xz.avail_in == 0 && !in.source_eof) {
      in.xz.next_in = in.raw;
      in.xz.avail_in = read_source(in, in.raw, room);
    }
    const lzma_action action = (in.xz.avail_in == 0 && in.source_eof) ? LZMA_FINISH : LZMA_RUN;
    const lzma_ret rc = lzma_code(&in.xz, action);
    if (rc == LZMA_OK) continue;
    if (rc == LZMA_STREAM_END) {
      in.text_done = true;
      break;
    }
    // Without the memory its dictionary needs, or beyond the limit, the stream is not
    // damaged; any other error is damage or input cut short (no progress possible).
    if (rc == LZMA_MEM_ERROR || rc == LZMA_MEMLIMIT_ERROR)
      fail_memory(in);
    else
      fail(in);
    break;
  }
  in.pos = 0;
  in.end = room - in.xz.avail_out;
  return in.end > 0;
}

// zstd: frames one after the other; the input must end where a frame is complete.
bool fill_zstd(log_stream& in) {
  ZSTD_outBuffer out{in.block, fill_room(in), 0};
  while (out.pos < out.size) {
    if (in.zin.pos == in.zin.size && !in.source_eof) {
      in.zin.src = in.raw;
      in.zin.size = read_source(in, in.raw, out.size);
      in.zin.pos = 0;
    }
    const bool input_ended = in.zin.pos == in.zin.size && in.source_eof;
    if (input_ended && in.zstd_hint == 0) {
      in.text_done = true;
      break;
    }
    const size_t before = out.pos;
    const size_t rc = ZSTD_decompressStream(in.zstd, &out, &in.zin);
    if (ZSTD_isError(rc)) {
      // A window beyond the decoder's limit, or one it cannot allocate, asks for memory.
      const ZSTD_ErrorCode code = ZSTD_getErrorCode(rc);
      if (code == ZSTD_error_memory_allocation || code == ZSTD_error_frameParameter_windowTooLarge)
        fail_memory(in);
      else
        fail(in);
      break;
    }
    in.zstd_hint = rc;
    if (input_ended && rc != 0 && out.pos == before) {  // cut short inside a frame
      fail(in);
      break;
    }
  }
  in.pos = 0;
  in.end = out.pos;
  return in.end > 0;
}

bool unpark(log_stream& in);

bool fill(log_stream& in) {
  if (in.parked) {
    if (!unpark(in)) return false;
    if (in.pos < in.end) return true;
  }
  if (in.text_done) return false;
  // The block's text is all handed out: the next block follows it.
  in.text_before += in.end;
  in.pos = 0;
  in.end = 0;
  bool got = false;
  switch (in.kind) {
    case source_kind::plain: got = fill_plain(in); break;
    case source_kind::gzip: got = fill_gzip(in); break;
    case source_kind::bzip2: got = fill_bzip2(in); break;
    case source_kind::xz: got = fill_xz(in); break;
    case source_kind::zstd: got = fill_zstd(in); break;
  }
  if (!got) in.text_done = true;
  return got;
}

// The decoder and the buffers released; the source stays open.
void release_buffers(log_stream& in) {
  if (in.decoder_ready) {
    switch (in.kind) {
      case source_kind::gzip: inflateEnd(&in.zs); break;
      case source_kind::bzip2: BZ2_bzDecompressEnd(&in.bz); break;
      case source_kind::xz: lzma_end(&in.xz); break;
      case source_kind::zstd: ZSTD_freeDCtx(in.zstd); break;
      case source_kind::plain: break;
    }
  }
  std::free(in.block);
  std::free(in.raw);
  in.block = nullptr;
  in.raw = nullptr;
  in.decoder_ready = false;
}

void release(log_stream& in) {
  if (in.parked && in.fd >= 0) --parked_open;
  release_buffers(in);
  if (in.named && in.fd >= 0) ::close(in.fd);
  in = log_stream{};
}

// The format the first bytes announce. bzip2's three letters are followed by the level
// and the magic of a block or of the stream's end, so that a plain log cannot pass.
source_kind kind_of(const unsigned char* b, size_t got) {
  if (got >= 2 && b[0] == 0x1f && b[1] == 0x8b) return source_kind::gzip;
  if (got >= 6 && std::memcmp(b, "\xfd" "7zXZ\0", 6) == 0) return source_kind::xz;
  if (got >= 4 && std::memcmp(b, "\x28\xb5\x2f\xfd", 4) == 0) return source_kind::zstd;
  if (got >= 10 && b[0] == 'B' && b[1] == 'Z' && b[2] == 'h' && b[3] >= '1' && b[3] <= '9' &&
      (std::memcmp(b + 4, "\x31\x41\x59\x26\x53\x59", 6) == 0 ||
       std::memcmp(b + 4, "\x17\x72\x45\x38\x50\x90", 6) == 0))
    return source_kind::bzip2;
  return source_kind::plain;
}

bool start_decoder(log_stream& in, size_t got) {
  switch (in.kind) {
    case source_kind::gzip:
      if (inflateInit2(&in.zs, 15 + 32) != Z_OK) return false;
      in.zs.next_in = in.raw;
      in.zs.avail_in = static_cast<uInt>(got);
      break;
    case source_kind::bzip2:
      if (BZ2_bzDecompressInit(&in.bz, 0, 0) != BZ_OK) return false;
      in.bz.next_in = reinterpret_cast<char*>(in.raw);
      in.bz.avail_in = static_cast<unsigned>(got);
      break;
    case source_kind::xz:
      if (lzma_stream_decoder(&in.xz, xz_memory_limit, LZMA_CONCATENATED) != LZMA_OK) return false;
      in.xz.next_in = in.raw;
      in.xz.avail_in = got;
      break;
    case source_kind::zstd:
      in.zstd = ZSTD_createDCtx();
      if (in.zstd == nullptr) return false;
      in.zin = ZSTD_inBuffer{in.raw, got, 0};
      in.zstd_hint = 1;
      break;
    case source_kind::plain:
      return true;
  }
  in.decoder_ready = true;
  in.member_open = true;
  return true;
}

// The stream closed and released after a failed start; errno tells why.
bool give_up(log_stream& in, int error) {
  release(in);
  errno = error;
  return false;
}

// Allocates the block and looks at the first bytes of the source chosen. false (errno
// ENOMEM) when the buffers or the decoder cannot have their memory; a read error here
// leaves an open stream that is unreadable.
bool start_stream(log_stream& in) {
  in.block = static_cast<unsigned char*>(std::malloc(block_size));
  if (in.block == nullptr) return give_up(in, ENOMEM);

  // Up to ten bytes decide whether the stream is compressed; the first read takes no
  // more than a first block.
  size_t got = 0;
  while (got < 10 && !in.source_eof) got += read_source(in, in.block + got, first_block_size - got);

  in.kind = kind_of(in.block, got);
  if (in.kind != source_kind::plain) {
    in.raw = static_cast<unsigned char*>(std::malloc(block_size));
    if (in.raw == nullptr) return give_up(in, ENOMEM);
    std::swap(in.raw, in.block);  // what was read so far is compressed input
    // With valid arguments a decoder's start fails only for want of memory.
    if (!start_decoder(in, got)) return give_up(in, ENOMEM);
  } else {
    in.end = got;
  }
  in.is_open = true;
  return true;
}

// A directory is refused at once (EISDIR): its read would fail.
bool open_named(log_stream& in, const char* name) {
  if (name != nullptr) {
    in.fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) return false;
    in.named = true;
    // Kept for opening a parked log again, also after the run has changed its
    // directory: a relative name is taken from the directory it was named in.
    if (name[0] != '/') {
      char here[4096];
      if (::getcwd(here, sizeof here) != nullptr) (in.name = here) += '/';
    }
    in.name += name;
    struct stat info {};
    if (::fstat(in.fd, &info) == 0 && S_ISDIR(info.st_mode)) return give_up(in, EISDIR);
  } else {
    in.fd = STDIN_FILENO;
  }
  return start_stream(in);
}

// Whether one more parked log may hold its file open: while descriptors are plentiful
// (a quarter of the limit, less a reserve for the run's own files) a parked log keeps
// its file, so that a log renamed by a rotation meanwhile is still the one read; beyond
// that it is closed and opened again by its name.
bool may_keep_descriptor() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur == RLIM_INFINITY) return true;
  return static_cast<rlim_t>(parked_open) + 64 < limit.rlim_cur / 4;
}

// Releases what a named regular file's stream holds between its reads. A log at its
// end is closed for good; a compressed log beyond its first block stays open while it
// has text left, as it would have to be decoded again up to its place.
bool park(log_stream& in) {
  struct stat info {};
  if (in.parked || !in.is_open || !in.named || in.failed || in.fd < 0) return false;
  if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  bool ended = in.text_done && in.pos == in.end;
  if (!ended && in.kind != source_kind::plain && in.text_before != 0) {
    if (in.pos != in.end || fill(in)) return false;  // text left: it stays open
    ended = true;
  }
  in.text_before += in.pos;
  in.pos = in.end = 0;
  release_buffers(in);
  in.parked = !ended;
  in.device = info.st_dev;
  in.inode = info.st_ino;
  if (in.parked && may_keep_descriptor()) {
    ++parked_open;
    return true;
  }
  ::close(in.fd);
  in.fd = -1;
  in.named = false;  // nothing left to close
  in.memory = nullptr;
  in.memory_pos = in.memory_end = 0;
  return true;
}

// Puts a parked log back at its place, its file opened again unless it kept it: a plain
// file by a seek, a compressed one by decoding up to there. false (the log then ends,
// unreadable) when the file cannot be opened (EMFILE, ENOENT), is another file now
// (ESTALE), or its buffers or decoder cannot have their memory.
bool unpark(log_stream& in) {
  in.parked = false;
  const uint64_t place = in.text_before;
  int fd = in.fd;
  if (fd >= 0) {
    --parked_open;
    in.fd = -1;
  } else {
    fd = ::open(in.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      stop_text(in, log_fault::unreadable, errno);
      return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_dev != in.device || info.st_ino != in.inode) {
      ::close(fd);
      stop_text(in, log_fault::unreadable, ESTALE);
      return false;
    }
  }
  log_stream fresh;
  fresh.fd = fd;
  fresh.named = true;
  fresh.limit = in.limit;
  fresh.name = std::move(in.name);
  const bool plain = in.kind == source_kind::plain;
  in = std::move(fresh);
  const off_t start = plain ? static_cast<off_t>(place) : 0;
  if (::lseek(in.fd, start, SEEK_SET) != start) {
    stop_text(in, log_fault::unreadable, errno);
    return false;
  }
  if (plain && place != 0) {
    // The text of a plain file is the file: the read goes on at the place.
    in.block = static_cast<unsigned char*>(std::malloc(block_size));
    if (in.block == nullptr) {
      stop_text(in, log_fault::no_memory);
      return false;
    }
    in.is_open = true;
    in.text_before = place;
    in.source_pos = place;
    return true;
  }
  if (!start_stream(in)) {
    stop_text(in, errno == ENOMEM ? log_fault::no_memory : log_fault::unreadable, errno);
    return false;
  }
  while (in.text_before + in.end < place) {
    if (!fill(in)) {
      if (!in.failed) stop_text(in, log_fault::unreadable, ESTALE);  // shorter than before
      return false;
    }
  }
  in.pos = static_cast<size_t>(place - in.text_before);
  return true;
}

bool open_memory(log_stream& in, const void* bytes, size_t size) {
  in.memory = static_cast<const unsigned char*>(bytes);
  in.memory_end = bytes != nullptr ? size : 0;
  return start_stream(in);
}

inline int read_line(log_stream& in, char* buf, int max) {
  if (!in.is_open || max <= 0) return 0;
  const size_t room = static_cast<size_t>(max) - 1;
  size_t n = 0;
  while (n < room) {
    if (in.pos == in.end && !fill(in)) break;
    const unsigned char* start = in.block + in.pos;
    size_t take = in.end - in.pos;
    if (take > room - n) take = room - n;
    const void* newline = std::memchr(start, '\n', take);
    if (newline != nullptr) take = static_cast<size_t>(static_cast<const unsigned char*>(newline) - start) + 1;
    std::memcpy(buf + n, start, take);
    n += take;
    in.pos += take;
    if (newline != nullptr) break;
  }
  if (n == 0) return 0;
  // A carriage return before the line end (a log written on Windows) is dropped, so
  // CRLF lines read as LF lines.
  if (n >= 2 && buf[n - 1] == '\n' && buf[n - 2] == '\r') {
    buf[n - 2] = '\n';
    --n;
  }
  buf[n] = '\0';
  return static_cast<int>(n);
}

// Up to room bytes of the stream's text into buf, whatever lines they hold: first what
// the block holds, then, for a plain source, one read straight into buf (the caller's
// memory takes the kernel's copy, and the bytes are in the cache of the processor that
// reads them), else the next decoded block.
size_t read_block(log_stream& in, char* buf, size_t room) {
  if (!in.is_open || room == 0) return 0;
  if (in.parked && !unpark(in)) return 0;
  if (in.pos == in.end) {
    if (in.text_done) return 0;
    if (in.kind == source_kind::plain) {
      const size_t got = in.source_eof ? 0 : read_source(in, reinterpret_cast<unsigned char*>(buf), room);
      if (got == 0) in.text_done = true;
      in.text_before += in.end + got;
      in.pos = 0;
      in.end = 0;
      return got;
    }
    if (!fill(in)) return 0;
  }
  size_t take = in.end - in.pos;
  if (take > room) take = room;
  std::memcpy(buf, in.block + in.pos, take);
  in.pos += take;
  return take;
}

void drop_rest(log_stream& in, char* buf, int max, void (*echo)(const char* text, bool last)) {
  while (const int length = read_line(in, buf, max)) {
    const bool last = !log_read_full(buf, length, max);
    if (echo != nullptr) echo(buf, last);
    if (last) return;
  }
}

bool regular_file(const log_stream& in, struct stat& info) {
  return in.fd >= 0 && ::fstat(in.fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Nothing of the text handed out yet: the block holds its first bytes.
bool at_start(const log_stream& in) { return in.is_open && in.text_before == 0 && in.pos == 0; }

// The stream back at the start of its text, its source read again from the start.
// false (the stream then gives no more text and counts as failed) when that cannot be.
bool restart_text(log_stream& in) {
  const bool from_memory = in.fd < 0;
  log_stream fresh;
  fresh.fd = in.fd;
  fresh.named = in.named;
  fresh.memory = in.memory;
  fresh.memory_end = in.memory_end;
  fresh.limit = in.limit;
  fresh.name = in.name;
  release_buffers(in);  // the source stays open for the fresh stream
  in = fresh;
  if (!from_memory && ::lseek(in.fd, 0, SEEK_SET) != 0) {
    stop_text(in, log_fault::unreadable, errno);
    return false;
  }
  if (!start_stream(in)) {
    stop_text(in, errno == ENOMEM ? log_fault::no_memory : log_fault::unreadable, errno);
    return false;
  }
  return true;
}

size_t prefix(log_stream& in, size_t want, const unsigned char*& bytes) {
  if (in.parked) (void)unpark(in);
  bytes = in.block;
  if (!at_start(in)) return 0;
  if (in.kind == source_kind::plain) {
    while (in.end < want && !in.source_eof && in.end < block_size)
      in.end += read_source(in, in.block + in.end, block_size - in.end);
  } else if (in.end == 0) {
    (void)fill(in);  // the first block of decoded text, whole or up to the text's end
  }
  bytes = in.block;
  return in.end < want ? in.end : want;
}

// The place just after the last line end among a regular file's first size bytes
// (0 when it has none), found by reading the file backwards from there.
bool last_line_end(int fd, uint64_t size, uint64_t& cut) {
  unsigned char chunk[16384];
  uint64_t end = size;
  while (end > 0) {
    const size_t take = end < sizeof chunk ? static_cast<size_t>(end) : sizeof chunk;
    const uint64_t start = end - take;
    size_t got = 0;
    while (got < take) {
      const ssize_t n = ::pread(fd, chunk + got, take - got, static_cast<off_t>(start + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    for (size_t i = take; i > 0; --i) {
      if (chunk[i - 1] == '\n') {
        cut = start + i;
        return true;
      }
    }
    end = start;
  }
  cut = 0;
  return true;
}

bool end_at_last_line(log_stream& in) {
  if (in.parked) (void)unpark(in);
  if (!at_start(in) || in.kind != source_kind::plain) return false;
  uint64_t cut = 0;
  if (in.fd < 0) {
    size_t i = in.memory_end;
    while (i > 0 && in.memory[i - 1] != '\n') --i;
    cut = i;
    in.memory_end = i;
    if (in.memory_pos > in.memory_end) in.memory_pos = in.memory_end;
  } else {
    struct stat info {};
    if (!regular_file(in, info) || !last_line_end(in.fd, static_cast<uint64_t>(info.st_size), cut))
      return false;
  }
  in.limit = cut;
  if (in.end > cut) in.end = static_cast<size_t>(cut);
  if (in.fd >= 0 ? in.source_pos >= cut : in.memory_pos >= in.memory_end) in.source_eof = true;
  return true;
}

bool advance(log_stream& in, uint64_t offset);

// Back at a place the stream had reached: its text read again from the start up to it.
void return_to(log_stream& in, uint64_t place) {
  if (restart_text(in) && place > 0) (void)advance(in, place);
}

// Forward to offset, which must lie just after a line end of the text. false when the
// text is shorter or the byte before offset is no line end: the stream then stands
// where it stood.
bool advance(log_stream& in, uint64_t offset) {
  if (in.parked) (void)unpark(in);
  if (!in.is_open) return false;
  const uint64_t place = in.text_before + in.pos;
  if (offset < place) return false;
  if (offset == place) return true;
  struct stat info {};
  if (in.kind == source_kind::plain && offset > in.text_before + in.end && regular_file(in, info)) {
    // A plain file is entered at the place itself.
    unsigned char before = 0;
    if (static_cast<uint64_t>(info.st_size) < offset || offset > in.limit ||
        ::pread(in.fd, &before, 1, static_cast<off_t>(offset - 1)) != 1 || before != '\n' ||
        ::lseek(in.fd, static_cast<off_t>(offset), SEEK_SET) < 0)
      return false;
    in.text_before = offset;
    in.pos = in.end = 0;
    in.source_pos = offset;
    in.source_eof = false;
    in.text_done = false;
    return true;
  }
  // Any other text is read up to the place.
  while (in.text_before + in.end < offset) {
    if (!fill(in)) {
      return_to(in, place);
      return false;
    }
  }
  const size_t at = static_cast<size_t>(offset - in.text_before);
  if (in.block[at - 1] != '\n') {
    return_to(in, place);
    return false;
  }
  in.pos = at;
  return true;
}

bool resume(log_stream& in, uint64_t offset) { return at_start(in) && advance(in, offset); }

// Up to want bytes of the text at the stream's place, into buf, without moving it: a
// plain log's from its source, a compressed one's from what its block holds.
size_t peek(const log_stream& in, unsigned char* buf, size_t want) {
  if (!in.is_open) return 0;
  const uint64_t place = in.text_before + in.pos;
  if (in.kind != source_kind::plain) {
    const size_t have = in.end - in.pos < want ? in.end - in.pos : want;
    std::memcpy(buf, in.block + in.pos, have);
    return have;
  }
  if (in.fd < 0) {
    if (place >= in.memory_end) return 0;
    const size_t have = in.memory_end - place < want ? static_cast<size_t>(in.memory_end - place) : want;
    std::memcpy(buf, in.memory + place, have);
    return have;
  }
  if (place >= in.limit) return 0;
  if (in.limit - place < want) want = static_cast<size_t>(in.limit - place);
  size_t got = 0;
  while (got < want) {
    const ssize_t n = ::pread(in.fd, buf + got, want - got, static_cast<off_t>(place + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

}  // namespace

ssize_t (*log_source_read)(int fd, void* buf, size_t size) = ::read;

bool log_open(const char* name) {
  release(in);
  input_failure = {};
  return open_named(in, name);
}

bool log_open_memory(const void* bytes, size_t size) {
  release(in);
  input_failure = {};
  return open_memory(in, bytes, size);
}

int log_read_line(char* buf, int max) { return read_line(in, buf, max); }

size_t log_read_block(char* buf, size_t room) { return read_block(in, buf, room); }

void log_drop_rest(char* buf, int max, void (*echo)(const char* text, bool last)) {
  drop_rest(in, buf, max, echo);
}

void log_close() {
  if (in.failed) input_failure = log_stream_failure(in);
  release(in);
}

bool log_failed() { return log_input_failure().fault != log_fault::none; }

log_failure log_input_failure() { return in.failed ? log_stream_failure(in) : input_failure; }

log_stream* log_stream_open(const char* name) {
  log_stream* s = new (std::nothrow) log_stream;
  if (s == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  if (!open_named(*s, name)) {
    const int error = errno;
    release(*s);
    delete s;
    errno = error;
    return nullptr;
  }
  return s;
}

log_stream* log_stream_open_memory(const void* bytes, size_t size) {
  log_stream* s = new (std::nothrow) log_stream;
  if (s == nullptr) return nullptr;
  if (!open_memory(*s, bytes, size)) {
    release(*s);
    delete s;
    return nullptr;
  }
  return s;
}

int log_stream_read_line(log_stream& s, char* buf, int max) { return read_line(s, buf, max); }

log_stream* log_opened_stream() { return in.is_open ? &in : nullptr; }

bool log_stream_is_file(const log_stream& s) {
  struct stat info {};
  if (s.parked) return true;  // only a named regular file is parked
  return s.is_open && (s.fd < 0 || (s.named && regular_file(s, info)));
}

size_t log_stream_prefix(log_stream& s, size_t want, const unsigned char*& bytes) {
  return prefix(s, want, bytes);
}

bool log_stream_end_at_last_line(log_stream& s) { return end_at_last_line(s); }

bool log_stream_resume(log_stream& s, uint64_t offset) { return resume(s, offset); }

bool log_stream_advance(log_stream& s, uint64_t offset) { return advance(s, offset); }

size_t log_stream_peek(const log_stream& s, unsigned char* buf, size_t want) {
  return peek(s, buf, want);
}

uint64_t log_stream_offset(const log_stream& s) { return s.text_before + s.pos; }

void log_stream_drop_rest(log_stream& s, char* buf, int max,
                          void (*echo)(const char* text, bool last)) {
  drop_rest(s, buf, max, echo);
}

bool log_stream_park(log_stream& s) { return park(s); }

bool log_stream_failed(const log_stream& s) { return s.failed; }

log_failure log_stream_failure(const log_stream& s) {
  return s.failed ? log_failure{s.fault, s.error} : log_failure{};
}

void log_stream_close(log_stream* s) {
  if (s == nullptr) return;
  release(*s);
  delete s;
}

uint64_t log_bytes_read() { return source_bytes.load(std::memory_order_relaxed); }
