// One parsed log line: the fixed-size fields of LogRecord, the notes of the fields that
// were cut, and their emptying. Filled by both line readers (intake/parser and
// intake/log_format), which share only this.
#pragma once

#include <cstddef>
#include <cstring>

constexpr int host_size = 64;
constexpr int date_size = 29;
constexpr int url_size = 128;
constexpr int referrer_size = 1024;
constexpr int agent_size = 64;
constexpr int vhost_size = 128;
// The agent as logged, for its classification (Robots apart, Browsers yes); a longer
// one is cut.
constexpr int agent_whole_size = 512;

// Whether the line readers copy the whole agent (agent_whole): set by the driver
// before any line is read, read-only afterwards. The worker threads read it for every
// line, so it fills a cache line of its own: beside a global the main thread writes
// while they run, every read would wait for that line to come back.
struct alignas(64) agent_switch {
  bool wanted = false;
};
extern agent_switch whole_agent;

struct LogRecord {
  char host[host_size];          // at most 63 characters
  char date_text[date_size];     // "[dd/Mon/yyyy:hh:mm:ss +zzzz]"
  char url[url_size];            // the quoted request; the record step reduces it
  int status;
  unsigned long bytes;           // at most 4294967295
  char referrer[referrer_size];  // quoted; empty when the line has none
  char agent[agent_size];        // quoted; empty when the line has none
  char vhost[vhost_size];        // the virtual host in small letters (format reader only)
  char agent_whole[agent_whole_size];  // unquoted; empty unless whole_agent.wanted
};

// The fields that were cut while parsing one line, in field order (host, date,
// request, referrer), and where each of them starts in the split line.
struct parse_notes {
  unsigned char truncated = 0;  // bit f set: field f was cut
  int start[4] = {};
};

// Empties the record's fields (by their first byte) and the notes, as every read of a
// line starts.
inline void clear_record(LogRecord& rec, parse_notes& notes) {
  notes.truncated = 0;
  rec.host[0] = '\0';
  rec.date_text[0] = '\0';
  rec.url[0] = '\0';
  rec.referrer[0] = '\0';
  rec.agent[0] = '\0';
  rec.vhost[0] = '\0';
  rec.agent_whole[0] = '\0';
  rec.status = 0;
  rec.bytes = 0;
}

// Copies an agent's text of at most n bytes (it ends earlier at a NUL) into to, without
// its quotes and line end, cut to the field's size.
inline void copy_whole_agent(const char* text, size_t n, char (&to)[agent_whole_size]) {
  if (const void* nul = std::memchr(text, '\0', n)) n = static_cast<size_t>(static_cast<const char*>(nul) - text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
  if (n > 0 && text[0] == '"') {
    ++text;
    --n;
    if (n > 0 && text[n - 1] == '"') --n;
  }
  if (n > agent_whole_size - 1) n = agent_whole_size - 1;
  std::memcpy(to, text, n);
  to[n] = '\0';
}
