// The log stream: one file, standard input or a buffer in memory, read in blocks of
// 1 MiB and handed out line by line with the C library's line-read semantics. A stream that begins with
// the gzip magic bytes goes through zlib (concatenated members, read to the end) into
// the same block, so the line reader never knows which kind it reads. The hot path is
// a memchr over the block and one copy per line; nothing is allocated per line.
#include "intake/log_input.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr size_t block_size = size_t{1} << 20;

enum class source_kind { plain, gzip };

struct log_stream {
  bool is_open = false;
  int fd = -1;  // -1: the bytes come from memory
  bool named = false;
  const unsigned char* memory = nullptr;  // memory source: [memory + memory_pos, memory_end)
  size_t memory_pos = 0;
  size_t memory_end = 0;
  source_kind kind = source_kind::plain;
  unsigned char* block = nullptr;  // text not yet handed out lies in [pos, end)
  size_t pos = 0;
  size_t end = 0;
  bool source_eof = false;  // the file or pipe has nothing more to give
  bool text_done = false;   // no more text will come into the block
  // gzip only
  unsigned char* raw = nullptr;  // compressed bytes read from the source
  z_stream zs{};
  bool zs_ready = false;
  bool member_open = false;  // inside a gzip member that has not reached its end
};

log_stream in;
bool input_failed = false;

// One read from the source; 0 and source_eof at its end (a read error counts as end).
size_t read_source(unsigned char* buf, size_t size) {
  if (in.fd < 0) {
    size_t take = in.memory_end - in.memory_pos;
    if (take > size) take = size;
    if (take == 0) in.source_eof = true;
    if (take != 0) std::memcpy(buf, in.memory + in.memory_pos, take);
    in.memory_pos += take;
    return take;
  }
  for (;;) {
    const ssize_t got = ::read(in.fd, buf, size);
    if (got > 0) return static_cast<size_t>(got);
    if (got < 0 && errno == EINTR) continue;
    in.source_eof = true;
    return 0;
  }
}

bool fill_plain() {
  if (in.source_eof) return false;
  in.pos = 0;
  in.end = read_source(in.block, block_size);
  return in.end > 0;
}

// Inflates into the whole block, reading compressed input as needed. A member that
// ends is followed by the next one as long as input remains; input that ends inside a
// member, or bytes that are no valid stream, mark the input as failed.
bool fill_gzip() {
  in.zs.next_out = in.block;
  in.zs.avail_out = static_cast<uInt>(block_size);
  while (in.zs.avail_out > 0) {
    if (in.zs.avail_in == 0 && !in.source_eof) {
      in.zs.next_in = in.raw;
      in.zs.avail_in = static_cast<uInt>(read_source(in.raw, block_size));
    }
    if (in.zs.avail_in == 0) {
      if (in.member_open) input_failed = true;
      in.text_done = true;
      break;
    }
    if (!in.member_open) {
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
    input_failed = true;
    in.text_done = true;
    break;
  }
  in.pos = 0;
  in.end = block_size - in.zs.avail_out;
  return in.end > 0;
}

bool fill() {
  if (in.text_done) return false;
  const bool got = (in.kind == source_kind::gzip) ? fill_gzip() : fill_plain();
  if (!got) in.text_done = true;
  return got;
}

void release() {
  if (in.zs_ready) inflateEnd(&in.zs);
  if (in.named && in.fd >= 0) ::close(in.fd);
  std::free(in.block);
  std::free(in.raw);
  in = log_stream{};
}

// Allocates the block and looks at the first two bytes of the source chosen.
bool start_stream() {
  in.block = static_cast<unsigned char*>(std::malloc(block_size));
  if (in.block == nullptr) {
    release();
    return false;
  }

  // Two bytes decide whether the stream is compressed.
  size_t got = 0;
  while (got < 2 && !in.source_eof) got += read_source(in.block + got, block_size - got);

  if (got >= 2 && in.block[0] == 0x1f && in.block[1] == 0x8b) {
    in.raw = static_cast<unsigned char*>(std::malloc(block_size));
    if (in.raw == nullptr) {
      release();
      return false;
    }
    std::swap(in.raw, in.block);  // what was read so far is compressed input
    if (inflateInit2(&in.zs, 15 + 32) != Z_OK) {
      release();
      return false;
    }
    in.zs_ready = true;
    in.kind = source_kind::gzip;
    in.zs.next_in = in.raw;
    in.zs.avail_in = static_cast<uInt>(got);
    in.member_open = true;
  } else {
    in.end = got;
  }
  in.is_open = true;
  return true;
}

}  // namespace

bool log_open(const char* name) {
  release();
  input_failed = false;
  if (name != nullptr) {
    in.fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) return false;
    in.named = true;
  } else {
    in.fd = STDIN_FILENO;
  }
  return start_stream();
}

bool log_open_memory(const void* bytes, size_t size) {
  release();
  input_failed = false;
  in.memory = static_cast<const unsigned char*>(bytes);
  in.memory_end = bytes != nullptr ? size : 0;
  return start_stream();
}

int log_read_line(char* buf, int max) {
  if (!in.is_open || max <= 0) return 0;
  const size_t room = static_cast<size_t>(max) - 1;
  size_t n = 0;
  while (n < room) {
    if (in.pos == in.end && !fill()) break;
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
  buf[n] = '\0';
  return static_cast<int>(n);
}

void log_drop_rest(char* buf, int max, void (*echo)(const char* text, bool last)) {
  while (const int length = log_read_line(buf, max)) {
    const bool last = length < max - 1;
    if (echo != nullptr) echo(buf, last);
    if (last) return;
  }
}

void log_close() { release(); }

bool log_failed() { return input_failed; }
