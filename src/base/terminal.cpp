// The terminal's share of the console (see terminal.h): the UTF-8 streams over a
// terminal's descriptors and the progress line with its timer thread.
#include "base/terminal.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "base/settings.h"
#include "lang/catalogue.h"

std::atomic<bool> progress_flag{false};

namespace {

// The length of the UTF-8 sequence a byte begins; 0 for a byte that begins none.
int sequence_length(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// How many bytes at the end of the text begin a sequence the text cuts short (0 to 3).
size_t cut_tail(const unsigned char* p, size_t length) {
  for (size_t k = 1; k <= 3 && k <= length; ++k) {
    const unsigned char lead = p[length - k];
    if (continuation(lead)) continue;
    const int n = sequence_length(lead);
    return n > static_cast<int>(k) ? k : 0;
  }
  return 0;
}

// A stream over a terminal's descriptor: what is written goes out in UTF-8. A sequence
// cut short at the end of one write waits for the next.
struct terminal_sink {
  int fd = -1;
  unsigned char pending[4] = {};
  size_t pending_count = 0;
};

terminal_sink sinks[2];

bool write_all(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

ssize_t sink_write(void* cookie, const char* buf, size_t size) {
  terminal_sink& sink = *static_cast<terminal_sink*>(cookie);
  std::string in(reinterpret_cast<const char*>(sink.pending), sink.pending_count);
  in.append(buf, size);
  const size_t keep = cut_tail(reinterpret_cast<const unsigned char*>(in.data()), in.size());
  std::memcpy(sink.pending, in.data() + in.size() - keep, keep);
  sink.pending_count = keep;
  std::string out(2 * in.size(), '\0');
  out.resize(latin1_to_terminal(in.data(), in.size() - keep, &out[0]));
  if (!write_all(sink.fd, out.data(), out.size())) return -1;
  return static_cast<ssize_t>(size);
}

int sink_close(void* cookie) {
  terminal_sink& sink = *static_cast<terminal_sink*>(cookie);
  char out[8];
  const size_t n = latin1_to_terminal(reinterpret_cast<const char*>(sink.pending), sink.pending_count, out);
  sink.pending_count = 0;
  return write_all(sink.fd, out, n) ? 0 : -1;
}

FILE* open_sink(terminal_sink& sink, int fd) {
  sink.fd = fd;
  cookie_io_functions_t io{};
  io.write = sink_write;
  io.close = sink_close;
  return fopencookie(&sink, "w", io);
}

bool locale_is_utf8() {
  const locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return false;
  const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, user), "UTF-8") == 0;
  freelocale(user);
  return utf8;
}

// The progress line's timer: raises progress_flag two seconds after the start, then
// every half second, until stopped.
struct progress_timer {
  std::mutex lock;
  std::condition_variable wake;
  bool stopping = false;
  std::thread thread;

  void run() {
    std::unique_lock<std::mutex> held(lock);
    const auto stopped = [this] { return stopping; };
    if (wake.wait_for(held, std::chrono::seconds(2), stopped)) return;
    for (;;) {
      progress_flag.store(true, std::memory_order_relaxed);
      if (wake.wait_for(held, std::chrono::milliseconds(500), stopped)) return;
    }
  }
};

progress_timer* timer = nullptr;
std::chrono::steady_clock::time_point progress_began;
// The columns the line shown takes; 0 when none is shown. Atomic, since a message of
// the site thread (memory exhausted) erases the line too.
std::atomic<int> shown_width{0};

int terminal_columns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
  return 80;
}

}  // namespace

size_t latin1_to_terminal(const char* text, size_t length, char* out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t o = 0;
  size_t i = 0;
  while (i < length) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      out[o++] = static_cast<char>(c);
      ++i;
      continue;
    }
    const int n = sequence_length(c);
    bool whole = n > 0 && i + static_cast<size_t>(n) <= length;
    for (int k = 1; whole && k < n; ++k) whole = continuation(p[i + static_cast<size_t>(k)]);
    if (whole) {
      std::memcpy(out + o, p + i, static_cast<size_t>(n));
      o += static_cast<size_t>(n);
      i += static_cast<size_t>(n);
      continue;
    }
    out[o++] = static_cast<char>(0xC0 | (c >> 6));
    out[o++] = static_cast<char>(0x80 | (c & 0x3F));
    ++i;
  }
  return o;
}

void terminal_setup() {
  if (std::strcmp(msg_charset, "ISO-8859-1") != 0) return;
  const bool out_tty = ::isatty(STDOUT_FILENO) == 1;
  const bool err_tty = ::isatty(STDERR_FILENO) == 1;
  if ((!out_tty && !err_tty) || !locale_is_utf8()) return;
  if (out_tty) {
    if (FILE* f = open_sink(sinks[0], STDOUT_FILENO)) {
      std::setvbuf(f, nullptr, _IOLBF, BUFSIZ);
      std::fflush(stdout);
      stdout = f;
    }
  }
  if (err_tty) {
    if (FILE* f = open_sink(sinks[1], STDERR_FILENO)) {
      std::setvbuf(f, nullptr, _IONBF, 0);
      std::fflush(stderr);
      stderr = f;
    }
  }
}

void progress_start() {
  if (timer != nullptr || verbosity != 2 || ::isatty(STDERR_FILENO) != 1) return;
  progress_timer* t = new (std::nothrow) progress_timer;
  if (t == nullptr) return;
  progress_began = std::chrono::steady_clock::now();
  try {
    t->thread = std::thread([t] { t->run(); });
  } catch (...) {
    delete t;  // no thread: no progress line, the run is the same
    return;
  }
  timer = t;
}

void progress_draw(const char* log, uint64_t lines, uint64_t bytes) {
  progress_flag.store(false, std::memory_order_relaxed);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - progress_began;
  const double seconds = elapsed.count();
  const unsigned long long rate =
      seconds > 0 ? static_cast<unsigned long long>(static_cast<double>(lines) / seconds) : 0;
  char text[512];
  int length = std::snprintf(text, sizeof text, "%s: %llu %s, %.1f MB, %llu %s/s", log,
                             static_cast<unsigned long long>(lines), msg_progress_lines,
                             static_cast<double>(bytes) / 1e6, rate, msg_progress_lines);
  if (length < 0) return;
  if (length >= static_cast<int>(sizeof text)) length = static_cast<int>(sizeof text) - 1;
  // One row of the terminal, so that the carriage return goes back to its start.
  const int room = terminal_columns() - 1;
  if (length > room) length = room;
  const int shown = shown_width.load(std::memory_order_relaxed);
  const int pad = shown > length ? shown - length : 0;
  std::fprintf(stderr, "\r%.*s%*s", length, text, pad, "");
  std::fflush(stderr);
  shown_width.store(length + pad, std::memory_order_relaxed);
}

void progress_erase() {
  const int shown = shown_width.exchange(0, std::memory_order_relaxed);
  if (shown == 0) return;
  std::fprintf(stderr, "\r%*s\r", shown, "");
  std::fflush(stderr);
}

void progress_stop() {
  if (timer != nullptr) {
    {
      std::lock_guard<std::mutex> held(timer->lock);
      timer->stopping = true;
    }
    timer->wake.notify_one();
    timer->thread.join();
    delete timer;
    timer = nullptr;
  }
  progress_flag.store(false, std::memory_order_relaxed);
  progress_erase();
}
