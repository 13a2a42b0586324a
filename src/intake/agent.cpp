// User-agent shortening: rewrites the (still quoted) agent field in place to the
// browser's name and version. The shortened text is written over the start of the
// buffer while the rest is still being read; no write ever goes past the input's
// terminator, so the result is never longer than the input. No allocation.
#include "intake/agent.h"

#include <cstring>

namespace {

// In-place rewriter: r reads, w writes, cap is the input's terminator.
struct rewriter {
  char* const buf;
  char* const cap;
  char* w;
  char* r;

  rewriter(char* agent, char* read_from)
      : buf(agent), cap(agent + std::strlen(agent)), w(agent), r(read_from) {}

  void put(char c) {
    if (w < cap) *w++ = c;
  }

  // Copies from r up to (not including) the first character of stops or the end.
  void copy_until(const char* stops) {
    while (*r != '\0' && std::strchr(stops, *r) == nullptr) put(*r++);
  }

  void finish() { *w = '\0'; }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The version details shared by the three forms (levels below 5, 4 and 3). Returns
// true when the level asks for more (below 2).
bool version_details(rewriter& rw, int level, const char* minor_stops) {
  if (level < 5) {
    if (*rw.r == '.') {
      rw.put(*rw.r++);
      if (*rw.r != '\0') rw.put(*rw.r++);
    }
    if (level < 4) {
      if (is_digit(*rw.r)) rw.put(*rw.r++);
      if (level < 3) rw.copy_until(minor_stops);
    }
  }
  if (level >= 2) {
    rw.finish();
    return false;
  }
  return true;
}

// Level 1 of the "compatible" form: the text before the first ")" of the buffer as
// it now stands, back to the nearest ";" or "(", is appended in parentheses.
void platform_after_semicolon(rewriter& rw) {
  char* close = std::strchr(rw.buf, ')');
  if (close == nullptr) {
    rw.finish();
    return;
  }
  char* s = close;
  while (s > rw.buf && *s != ';' && *s != '(') --s;
  if (*s == ';' || *s == '(') ++s;
  while (*s == ' ') ++s;
  rw.put(' ');
  rw.put('(');
  while (*s != '\0' && *s != ')') {
    const char c = *s++;
    rw.put(c);
  }
  rw.put(')');
  rw.finish();
}

// Level 1 of the other two forms: the text after the first "(" up to ";" or ")" is
// appended in parentheses.
void platform_after_paren(rewriter& rw) {
  char* open = std::strchr(rw.buf, '(');
  if (open == nullptr) {
    rw.finish();
    return;
  }
  rw.put(' ');
  rw.put('(');
  for (const char* s = open + 1; *s != '\0' && *s != ';' && *s != ')'; ++s) {
    const char c = *s;
    rw.put(c);
  }
  rw.put(')');
  rw.finish();
}

}  // namespace

void shorten_agent(char* agent, int level) {
  if (char* word = std::strstr(agent, "ompatible")) {
    char* semi = std::strchr(word, ';');
    if (semi == nullptr) return;
    ++semi;
    if (std::strcmp(semi, ")\"") == 0) return;
    rewriter rw(agent, semi);
    while (*rw.r == ' ') ++rw.r;
    rw.copy_until(".;");
    if (version_details(rw, level, ";)")) platform_after_semicolon(rw);
    return;
  }
  if (char* word = std::strstr(agent, "Opera")) {
    rewriter rw(agent, word);
    rw.copy_until(" ");
    rw.copy_until(".");
    if (version_details(rw, level, " )")) platform_after_paren(rw);
    return;
  }
  if (char* word = std::strstr(agent, "Mozilla")) {
    rewriter rw(agent, word);
    rw.copy_until("/ ");
    if (*rw.r == ' ') *rw.r = '/';
    rw.copy_until(".");
    if (version_details(rw, level, " )")) platform_after_paren(rw);
    return;
  }
}
