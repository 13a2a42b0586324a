// The record step: takes the parsed log_record through the date check, the
// restored-state and order checks, the normalisation of its names, the log clock,
// the include and ignore rules, the counting and the groups, in that order.
// Runs once per log line: no allocation, the series are indexed only with a day of
// 1 to 31 and an hour of 0 to 23, and the report writer is reached only through the
// month_report pointer that the driver sets.
#include "intake/record.h"

#include <cstring>
#include <string_view>

#include <xxhash.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/console.h"
#include "base/settings.h"
#include "intake/agent.h"
#include "intake/line_warnings.h"
#include "intake/page_rule.h"
#include "intake/parser.h"
#include "lang/catalogue.h"
#include "lang/codes.h"
#include "stats/agent_kinds.h"
#include "stats/tallies.h"
#include "stats/model.h"
#include "base/nlist.h"
#include "intake/url.h"
#include "stats/tables.h"
#include "stats/missing.h"
#include "stats/visits.h"
#include "stats/site_mask.h"

int good_date_seen = 0;
char record_stamp[15] = "";
void (*month_report)() = nullptr;
void (*site_sync)() = nullptr;

namespace {

// url_char_ok as a table, made when compiling: the worker threads read it for every
// line, and a table built at its first use would have them read its guard too, which
// may share a cache line with data the main thread writes for every line.
// kind, for the URL's scan: 0 for a character a URL may not hold, else url_ok with
// url_capital for A to Z and url_colon for ':', so that one look-up per character
// settles all three.
constexpr unsigned char url_ok = 1, url_capital = 2, url_colon = 4;

struct url_chars {
  bool ok[256];
  unsigned char kind[256];
  constexpr url_chars() : ok(), kind() {
    for (int c = 0; c < 256; ++c) {
      ok[c] = url_char_ok(c) != 0;
      kind[c] = !ok[c] ? 0
                       : static_cast<unsigned char>(url_ok | (c >= 'A' && c <= 'Z' ? url_capital : 0) |
                                                    (c == ':' ? url_colon : 0));
    }
  }
};

constexpr url_chars url_char_table;

constexpr const url_chars& allowed() { return url_char_table; }

inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The run of URL characters at the start of a text, found sixteen bytes at a time, with
// whether it holds a capital and whether it holds a colon. The text ends (at its NUL,
// which is no URL character) before end, the end of its field, which is at least a
// block long; blocks are read only inside the field, the last one as the block that
// ends at the field's end.
struct url_run {
  size_t length;
  bool capitals;
  bool colon;
};

constexpr int run_block = 16;

struct run_masks {
  unsigned ok;       // bit i set: byte i is a URL character
  unsigned capital;  // A to Z
  unsigned colon;
};

#if defined(__SSE2__)
// The URL characters are three ranges, "-./0-9:", "@A-Z" and "a-z", and '\\', '_' and
// '~'; bytes from 0x80 compare below every range.
inline __m128i in_range(__m128i v, char low, char high) {
  return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
                       _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(high + 1))));
}

inline run_masks url_masks(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i capital = in_range(v, 'A', 'Z');
  const __m128i colon = _mm_cmpeq_epi8(v, _mm_set1_epi8(':'));
  const __m128i ranges = _mm_or_si128(_mm_or_si128(in_range(v, '-', ':'), in_range(v, 'a', 'z')),
                                      _mm_or_si128(capital, _mm_cmpeq_epi8(v, _mm_set1_epi8('@'))));
  const __m128i single = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))),
                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('~')));
  return {static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ranges, single))),
          static_cast<unsigned>(_mm_movemask_epi8(capital)),
          static_cast<unsigned>(_mm_movemask_epi8(colon))};
}
// Bit i set where byte i of the block at p is c.
inline unsigned char_mask(const char* p, char c) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}
#else
inline unsigned char_mask(const char* p, char c) {
  unsigned m = 0;
  for (int i = 0; i < run_block; ++i) {
    if (p[i] == c) m |= 1u << i;
  }
  return m;
}

inline run_masks url_masks(const char* p) {
  run_masks m{0, 0, 0};
  for (int i = 0; i < run_block; ++i) {
    const int c = static_cast<unsigned char>(p[i]);
    if (url_char_ok(c)) m.ok |= 1u << i;
    if (c >= 'A' && c <= 'Z') m.capital |= 1u << i;
    if (c == ':') m.colon |= 1u << i;
  }
  return m;
}
#endif

inline url_run scan_url_run(const char* text, const char* end) {
  url_run run{0, false, false};
  unsigned capital = 0, colon = 0;
  for (const char* p = text;; p += run_block) {
    run_masks m;
    if (end - p >= run_block) {
      m = url_masks(p);
    } else {
      // The block that ends at the field's end, its bits moved to start at p.
      const int shift = run_block - static_cast<int>(end - p);
      m = url_masks(end - run_block);
      m.ok >>= shift;
      m.capital >>= shift;
      m.colon >>= shift;
    }
    const unsigned stop = ~m.ok & 0xffffu;
    const unsigned before = stop != 0 ? (stop & (0u - stop)) - 1u : 0xffffu;
    capital |= m.capital & before;
    colon |= m.colon & before;
    if (stop != 0) {
      run.length = static_cast<size_t>(p - text) + static_cast<size_t>(__builtin_ctz(stop));
      break;
    }
  }
  run.capitals = capital != 0;
  run.colon = colon != 0;
  return run;
}

// Puts the first length characters of a name in its field (which ends at field_end)
// into small letters and gives their chain hash, in one pass of sixteen bytes a step
// where the step's block lies wholly inside the field. The last step may lower the
// bytes that follow the name in its block; the name's NUL stays where it is.
inline uint32_t lower_hashing_in_field(char* text, size_t length, const char* field_end) {
  uint32_t h = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const auto lowered = [](__m128i v) {
    return _mm_add_epi8(v, _mm_and_si128(in_range(v, 'A', 'Z'), _mm_set1_epi8(32)));
  };
  for (; i + 16 <= length; i += 16) {
    const __m128i v = lowered(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + i), v);
    h = h * powers31.up[16] + block_hash(v);
  }
  const size_t rest = length - i;
  if (rest != 0 && field_end - (text + i) >= 16) {
    const __m128i v = lowered(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + i), v);
    return hash_block_start(h, v, rest);
  }
#else
  (void)field_end;
#endif
  for (; i < length; ++i) {
    text[i] = lower(text[i]);
    h = h * 31u + signed_byte(text[i]);
  }
  return h;
}

// A number read like atoi; the usual case, a short run of digits, without the call.
inline int date_number(const char* text) {
  int value = 0;
  int i = 0;
  for (; i < 9 && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  if (i == 0 || i == 9) return read_int(text);  // blanks, a sign, or a long run
  return value;
}

// The month of a log month name (three characters, the same in both editions), 0 when
// it is none.
inline int month_number(const char* name) {
  const uint32_t key = static_cast<uint32_t>(static_cast<unsigned char>(name[0])) << 16 |
                       static_cast<uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
                       static_cast<unsigned char>(name[2]);
  switch (key) {
    case 'J' << 16 | 'a' << 8 | 'n': return 1;
    case 'F' << 16 | 'e' << 8 | 'b': return 2;
    case 'M' << 16 | 'a' << 8 | 'r': return 3;
    case 'A' << 16 | 'p' << 8 | 'r': return 4;
    case 'M' << 16 | 'a' << 8 | 'y': return 5;
    case 'J' << 16 | 'u' << 8 | 'n': return 6;
    case 'J' << 16 | 'u' << 8 | 'l': return 7;
    case 'A' << 16 | 'u' << 8 | 'g': return 8;
    case 'S' << 16 | 'e' << 8 | 'p': return 9;
    case 'O' << 16 | 'c' << 8 | 't': return 10;
    case 'N' << 16 | 'o' << 8 | 'v': return 11;
    case 'D' << 16 | 'e' << 8 | 'c': return 12;
    default: return 0;
  }
}

[[maybe_unused]] inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline int two_digits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// The date of the usual form, "[dd/Mon/yyyy:hh:mm:ss" with a digit in every digit
// place and the separators in theirs, read without the general path; false for any
// other text, which the general path then reads. Gives what the general path gives.
#if defined(__SSE2__)
// The shape of the usual form in the date field's first 22 characters, looked at as the
// blocks of characters 0 to 15 and 6 to 21 (inside the field): the separators in their
// places, digits in the digit places, no NUL in the month's, and no digit right after
// the seconds. A NUL fails every place before the 22nd, as the test in order does.
inline bool plain_date_shape(const char (&t)[date_size]) {
  static_assert(date_size >= 22, "both blocks lie inside the field");
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 6));
  const auto digits = [](__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(in_range(v, '0', '9')));
  };
  const auto same = [](__m128i v, __m128i shape) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, shape)));
  };
  // Characters 0 to 15: "[dd/Mon/yyyy:hh:" (the month's letters unchecked here).
  const __m128i shape_a = _mm_setr_epi8('[', 0, 0, '/', 0, 0, 0, '/', 0, 0, 0, 0, ':', 0, 0, ':');
  constexpr unsigned marks_a = 1u << 0 | 1u << 3 | 1u << 7 | 1u << 12 | 1u << 15;
  constexpr unsigned digits_a = 1u << 1 | 1u << 2 | 1u << 8 | 1u << 9 | 1u << 10 | 1u << 11 |
                                1u << 13 | 1u << 14;
  constexpr unsigned month = 1u << 4 | 1u << 5 | 1u << 6;
  // Characters 6 to 21: "mm:ss" at 16 to 20 (bits 10 to 14), no digit at 21 (bit 15).
  const __m128i shape_b = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ':', 0, 0, 0);
  constexpr unsigned marks_b = 1u << 12;
  constexpr unsigned digits_b = 1u << 10 | 1u << 11 | 1u << 13 | 1u << 14;
  const unsigned nul_a = same(a, _mm_setzero_si128());
  const unsigned da = digits(a), db = digits(b);
  return (same(a, shape_a) & marks_a) == marks_a && (da & digits_a) == digits_a &&
         (nul_a & month) == 0 && (same(b, shape_b) & marks_b) == marks_b &&
         (db & digits_b) == digits_b && (db & (1u << 15)) == 0;
}
#else
inline bool plain_date_shape(const char (&t)[date_size]) {
  // In order, so that nothing past the text's end is read.
  return t[0] == '[' && digit(t[1]) && digit(t[2]) && t[3] == '/' && t[4] != '\0' &&
         t[5] != '\0' && t[6] != '\0' && t[7] == '/' &&
         digit(t[8]) && digit(t[9]) && digit(t[10]) && digit(t[11]) && t[12] == ':' &&
         digit(t[13]) && digit(t[14]) && t[15] == ':' && digit(t[16]) && digit(t[17]) &&
         t[18] == ':' && digit(t[19]) && digit(t[20]) && !digit(t[21]);
}
#endif

inline bool read_plain_date(const char (&t)[date_size], record_date& out) {
  if (!plain_date_shape(t)) return false;
  out.month = month_number(t + 4);
  out.day = two_digits(t + 1);
  out.year = two_digits(t + 8) * 100 + two_digits(t + 10);
  out.hour = two_digits(t + 13);
  out.minute = two_digits(t + 16);
  out.second = two_digits(t + 19);
  return true;
}

// The days of a month (1 to 12) in a year of the Gregorian calendar.
constexpr int days_in_month(int month, int year) {
  constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}
static_assert(days_in_month(2, 2000) == 29 && days_in_month(2, 1900) == 28 &&
                  days_in_month(2, 2024) == 29 && days_in_month(2, 2100) == 28,
              "Gregorian leap years");

// Whether the date read is usable; an hour above 23 counts as hour 0. The day must
// exist in its month. Every field must lie within the range the state file keeps, so
// that whatever a run saves the next run takes back: a year of four digits, no
// negative hour, minute or second.
inline bool usable_date(record_date& out) {
  if (out.hour > 23) out.hour = 0;  // the stamp keeps the hour as written
  return out.month != 0 && out.minute >= 0 && out.minute <= 59 && out.second >= 0 &&
         out.second <= 59 && out.hour >= 0 && out.year >= 0 && out.year <= 9999 &&
         out.day >= 1 && out.day <= days_in_month(out.month, out.year);
}

// Reads the date fields out of date_text by the general path. false when the date is
// unusable.
bool read_date(const char* date_text, char (&d)[date_size], record_date& out) {
  // A zero-padded copy, so every offset below reads inside the field and a short
  // field reads as NULs past its end.
  std::memset(d, 0, sizeof d);
  size_t len = 0;
  while (len < date_size - 1 && date_text[len] != '\0') ++len;
  std::memcpy(d, date_text, len);

  out.month = month_number(d + 4);
  out.year = date_number(d + 8);
  out.day = date_number(d + 1);
  out.hour = date_number(d + 13);
  out.minute = date_number(d + 16);
  out.second = date_number(d + 19);
  return usable_date(out);
}

// d holds the date text; its characters 1 to 20 are read.
void build_stamp(const char* d, int month, char (&record_stamp)[15]) {
  std::memcpy(record_stamp, d + 8, 4);
  record_stamp[4] = static_cast<char>('0' + month / 10);
  record_stamp[5] = static_cast<char>('0' + month % 10);
  record_stamp[6] = d[1];
  record_stamp[7] = d[2];
  record_stamp[8] = d[13];
  record_stamp[9] = d[14];
  record_stamp[10] = d[16];
  record_stamp[11] = d[17];
  record_stamp[12] = d[19];
  record_stamp[13] = d[20];
  record_stamp[14] = '\0';
}

// Removes the first and the last character of a text.
void strip_ends(char* text) {
  const size_t len = std::strlen(text);
  if (len < 2) {
    text[0] = '\0';
    return;
  }
  std::memmove(text, text + 1, len - 2);
  text[len - 2] = '\0';
}

void set_slash(char* text) {
  text[0] = '/';
  text[1] = '\0';
}

// The first occurrence of the text needle in the n characters at text, as memmem
// finds it. The places where the needle's first two characters stand are found
// sixteen at a time, and only those are compared further. The text lies in a field
// that ends at field_end; blocks are read only inside it, and a stretch near its end
// is copied into a zeroed block first.
char* first_occurrence(char* text, size_t n, const char* needle, const char* field_end) {
  const size_t length = std::strlen(needle);
  if (length == 0) return text;
  if (length > n) return nullptr;
  const size_t last = n - length;  // the last place the needle may start
  for (size_t at = 0; at <= last; at += run_block) {
    const char* p = text + at;
    char room[run_block + 1];
    if (field_end - p < run_block + 1) {
      std::memset(room, 0, sizeof room);
      std::memcpy(room, p, static_cast<size_t>(field_end - p));
      p = room;
    }
    unsigned places = char_mask(p, needle[0]);
    if (length > 1) places &= char_mask(p + 1, needle[1]);
    if (last - at < run_block - 1) places &= (2u << (last - at)) - 1u;
    for (; places != 0; places &= places - 1) {
      char* const hit = text + at + static_cast<size_t>(__builtin_ctz(places));
      size_t k = 2;
      while (k < length && hit[k] == needle[k]) ++k;
      if (k >= length) return hit;
    }
  }
  return nullptr;
}

// The request reduced to its URL, decoded, its scheme in small letters, cut at the
// first character a URL may not hold, and without an index alias at its end.
// One pass settles the cut and the scheme: %xx escapes are decoded when the pass
// meets the first '%' (nothing before it changes), since '%' is not a URL character.
// For a request with a method, the move of the URL to the field's start is that pass
// up to the first character that is not a URL character; the rest is moved after it.
// The usual request, a method and a URL that ends at a blank, a quote or the field's
// end, or at a character that neither is decoded nor changes which letters are made
// small, is read in one pass that finds the run of URL characters sixteen bytes at a
// time and then moves it to the field's start, hashing it on the way.
// Gives the URL it leaves: its length and, when hashed, the chain hash of its text.
struct url_text {
  size_t length;
  uint32_t hash;
  bool hashed;
};

// The end of a URL's normalisation: the empty URL becomes "/", and an index alias at
// the URL's end (at its start or behind a '/') is cut off. A hash given stays valid
// only when nothing is cut.
url_text finish_url(char (&url)[url_size], size_t i, uint32_t hash, bool hashed) {
  if (i == 0) {
    set_slash(url);
    return {1, 0, false};
  }

  for (const nlist* alias = index_alias_list; alias != nullptr; alias = alias->next) {
    char* hit = first_occurrence(url, i, alias->name, url + url_size);
    if (hit != nullptr && (hit == url || hit[-1] == '/')) {
      *hit = '\0';
      if (url[0] == '\0') {
        set_slash(url);
        return {1, 0, false};
      }
      return {static_cast<size_t>(hit - url), 0, false};
    }
  }
  return {i, hash, hashed};
}

url_text normalise_url(char (&url)[url_size]) {
  constexpr size_t none = static_cast<size_t>(-1);
  const unsigned char* kind = allowed().kind;
  bool decoded = false;  // nothing left to decode
  size_t i = 0;
  size_t scheme = none;  // where the first "://" starts
  unsigned seen = 0;     // the kinds of the characters scanned, or-ed
  if (url[0] != '\0' && url[1] == '-') {
    url[0] = '-';
    url[1] = '\0';
    decoded = true;
  } else if (const char* b = std::strchr(url, ' ')) {
    while (*b == ' ') ++b;
    if (b[0] == '/' && b[1] == '/') ++b;
    const url_run run = scan_url_run(b, url + url_size);
    if (run.colon) {
      for (size_t j = 0; j < run.length; ++j) {
        if (b[j] == ':' && b[j + 1] == '/' && b[j + 2] == '/') {
          scheme = j;
          break;
        }
      }
    }
    const char stop = b[run.length];
    const bool ends = stop == '\0' || stop == ' ' || stop == '"';
    if (stop != '%' && !(run.capitals && scheme == none && !ends)) {
      // Nothing behind the run is decoded or looked at again: the run is the URL. The
      // method lies before b, so the move goes towards the field's start.
      i = run.length;
      uint32_t hash = move_hashing_in_field(url, b, i, url + url_size);
      bool hashed = true;
      if (run.capitals && scheme != none) {
        const size_t lower_end = scheme < i ? scheme : i;
        for (size_t j = 0; j < lower_end; ++j) url[j] = lower(url[j]);
        hashed = false;
      }
      url[i] = '\0';
      return finish_url(url, i, hash, hashed);
    }
    scheme = none;
    char* d = url;
    // URL characters end at a blank, a quote or the end, which are none.
    for (;;) {
      const unsigned k = kind[static_cast<unsigned char>(*b)];
      if (k == 0) break;
      if ((k & url_colon) != 0 && scheme == none && b[1] == '/' && b[2] == '/')
        scheme = static_cast<size_t>(d - url);
      seen |= k;
      *d++ = *b++;
    }
    i = static_cast<size_t>(d - url);
    bool percent = false;
    while (*b != '\0' && *b != ' ' && *b != '"') {
      percent |= *b == '%';
      *d++ = *b++;
    }
    *d = '\0';
    decoded = !percent;
  }

  char* const text = url;  // the lambda reads the field as it is when called, not a copy of it
  auto scheme_at = [text](size_t k) { return text[k] == ':' && text[k + 1] == '/' && text[k + 2] == '/'; };
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    const unsigned k = kind[c];
    if (k == 0) {
      if (c != '%' || decoded) break;
      decode_percent(url + i);
      decoded = true;
      // A "://" may end in what was just decoded; the character at i is looked at again.
      if (scheme == none && i >= 2 && scheme_at(i - 2)) scheme = i - 2;
      if (scheme == none && i >= 1 && scheme_at(i - 1)) scheme = i - 1;
      continue;
    }
    if ((k & url_colon) != 0 && scheme == none && scheme_at(i)) scheme = i;
    seen |= k;
    ++i;
  }
  const bool capitals = (seen & url_capital) != 0;
  // A "://" that starts at or after the cut still puts everything before it into small
  // letters; it is looked for in the decoded rest only when there are capitals.
  if (capitals && scheme == none && url[i] != '\0') {
    if (!decoded) decode_percent(url + i);
    if (std::strstr(url + i, "://") != nullptr) scheme = i;
  }
  if (capitals && scheme != none) {
    const size_t lower_end = scheme < i ? scheme : i;
    for (size_t j = 0; j < lower_end; ++j) url[j] = lower(url[j]);
  }
  url[i] = '\0';
  return finish_url(url, i, 0, false);
}

// The referrer without its quotes, decoded, cut at the first character a URL may
// not hold ("-" when nothing is left), scheme and host in small letters, at most
// 255 characters. Worked on behind the opening quote and moved to the field's
// start once, at its final length, the move making the chain hash. The run of URL
// characters is found sixteen bytes at a time; as for the URL, decoding starts where
// the cut would fall on a '%', and the run goes on in the decoded rest. The scheme and
// host are looked at for capitals only when the run holds one or was decoded.
// field_length is the field's length as it comes; gives the referrer's length and
// the chain hash of its text.
struct referrer_text {
  size_t length;
  uint32_t hash;
};

referrer_text normalise_referrer(char (&field)[referrer_size], size_t field_length) {
  char* ref = field;
  if (field[0] == '"') {
    const size_t len = field_length;
    if (len < 2) {
      field[0] = '\0';
    } else {
      field[len - 1] = '\0';
      ref = field + 1;
    }
  }

  const char* const end = field + referrer_size;
  size_t len = 0;
  bool capitals = false;
  if (ref[0] != '\0') {
    url_run run = scan_url_run(ref, end);
    len = run.length;
    capitals = run.capitals;
    if (ref[len] == '%') {
      decode_percent(ref + len);  // the decoded character is looked at again
      len += scan_url_run(ref + len, end).length;
      capitals = true;
    }
    ref[len] = '\0';
    if (len == 0) {
      ref[0] = '-';
      ref[1] = '\0';
      len = 1;
    }
  }

  if (capitals && (ref[0] == 'h' || ref[0] == 'H')) {
    size_t i = 0;
    for (; ref[i] != '\0' && ref[i] != '/'; ++i) ref[i] = lower(ref[i]);
    if (ref[i] == '/' && ref[i + 1] == '/') i += 2;
    for (; ref[i] != '\0' && ref[i] != '/'; ++i) ref[i] = lower(ref[i]);
  }

  if (len > 255) len = 255;
  const uint32_t hash = move_hashing_in_field(field, ref, len, end);
  field[len] = '\0';
  return {len, hash};
}

inline bool listed(const nlist* list, const char* text) {
  return list != nullptr && nlist_find(list, text) != nullptr;
}

inline const nlist* group_of(const nlist* list, const char* text) {
  return list != nullptr ? nlist_find(list, text) : nullptr;
}

// strncmp of the first 10 characters (year to hour), without the library call. The
// usual case, a record of the newest hour (ten equal bytes, NULs or not), is settled by
// one compare of eight bytes and two of one.
inline int hour_order(const char (&a)[15], const char (&b)[15]) {
  uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  if (x == y && a[8] == b[8] && a[9] == b[9]) return 0;
  for (int i = 0; i < 10; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == '\0') return 0;
  }
  return 0;
}

// Ends the open hour: its hits may be the month's largest.
void close_hour(int hour) {
  fold_hour_hits();
  hits_this_hour = 0;
  clock_hour = hour;
}

// The site adds handed to another thread so far are made (site_sync), so that the
// site tables may be read or released.
inline void finish_site_adds() {
  if (site_sync) site_sync();
}

// Ends the open day: stores its distinct sites and forgets them.
void close_day(int day) {
  finish_site_adds();
  store_day_sites();
  sites_today = 0;
  hnode_table_empty(day_site_table);
  clock_day = day;
}

}  // namespace

namespace {

// The names of the record a thread prepared last, as parsed and as normalised, with
// their keys. Lines of one client come in bursts, so a host, agent or referrer is
// often the previous line's; normalisation and key are then copied instead of made
// again. Each normalisation depends only on its text (the agent's also on the
// shortening level, kept with it), so a copy gives what making it again would.
template <size_t N>
struct remembered_name {
  int raw_length = -1;  // -1: nothing remembered
  int length = 0;       // of the normalised text
  char raw[N];
  char text[N];
  name_key key = {};
  uint64_t wide = 0;  // with Visits: the 64-bit hash of the visitor's part, 0 until made
};

struct prepare_memo {
  remembered_name<host_size> host;
  remembered_name<referrer_size> referrer;
  remembered_name<agent_size> agent;
  int agent_level = 0;
  int host_masked = 0;  // the AnonymizeSites setting the host was remembered under
};

thread_local prepare_memo memo;

// Whether field holds the remembered raw text; when so, field gets its normalised
// text and key.
template <size_t N>
inline bool recall(remembered_name<N>& m, char (&field)[N], name_key& key) {
  if (m.raw_length < 0 || std::memcmp(m.raw, field, static_cast<size_t>(m.raw_length) + 1) != 0)
    return false;
  std::memcpy(field, m.text, static_cast<size_t>(m.length) + 1);
  key = m.key;
  return true;
}

// Remembers field's raw text and gives its length.
template <size_t N>
inline size_t remember_raw(remembered_name<N>& m, const char (&field)[N]) {
  const size_t length = strnlen(field, N - 1);
  std::memcpy(m.raw, field, length);
  m.raw[length] = '\0';
  m.raw_length = static_cast<int>(length);
  m.wide = 0;
  return length;
}

// Remembers field's normalised text, of the given length, with its key.
template <size_t N>
inline void remember_text(remembered_name<N>& m, const char (&field)[N], size_t length,
                          const name_key& key) {
  std::memcpy(m.text, field, length);
  m.text[length] = '\0';
  m.length = static_cast<int>(length);
  m.key = key;
}

}  // namespace

void record_prepare(LogRecord& rec, record_prep& prep) {
  if (read_plain_date(rec.date_text, prep.time)) {
    prep.date_ok = usable_date(prep.time);
    if (!prep.date_ok) return;
    build_stamp(rec.date_text, prep.time.month, prep.stamp);
  } else {
    char d[date_size];
    prep.date_ok = read_date(rec.date_text, d, prep.time);
    if (!prep.date_ok) return;
    build_stamp(d, prep.time.month, prep.stamp);
  }

  prepare_memo& m = memo;
  if (m.host_masked != AnonymizeSites) {
    m.host.raw_length = -1;
    m.host_masked = AnonymizeSites;
  }
  if (!recall(m.host, rec.host, prep.host_key)) {
    size_t length = remember_raw(m.host, rec.host);
    const uint32_t hash = lower_hashing_in_field(rec.host, length, rec.host + host_size);
    if (AnonymizeSites != 0) {
      // Masked before its key is made, so that only the masked name reaches a table.
      length = mask_site(rec.host, length, host_size);
      prep.host_key = hnode_key(rec.host, length);
    } else {
      prep.host_key = hnode_key(rec.host, length, hash);
    }
    remember_text(m.host, rec.host, length, prep.host_key);
  }

  const url_text url = normalise_url(rec.url);
  prep.url_key = url.hashed ? unode_key(rec.url, url.length, url.hash) : unode_key(rec.url, url.length);

  if (!recall(m.referrer, rec.referrer, prep.referrer_key)) {
    const referrer_text ref = normalise_referrer(rec.referrer, remember_raw(m.referrer, rec.referrer));
    prep.referrer_key = rnode_key(rec.referrer, ref.length, ref.hash);
    remember_text(m.referrer, rec.referrer, ref.length, prep.referrer_key);
  }

  if (m.agent_level != MangleAgents) {
    m.agent.raw_length = -1;
    m.agent_level = MangleAgents;
  }
  if (!recall(m.agent, rec.agent, prep.agent_key)) {
    remember_raw(m.agent, rec.agent);
    if (MangleAgents != 0) shorten_agent(rec.agent, MangleAgents);
    if (rec.agent[0] == '"' || rec.agent[0] == '(') strip_ends(rec.agent);
    prep.agent_key = anode_key(rec.agent);
    remember_text(m.agent, rec.agent, strnlen(rec.agent, agent_size - 1), prep.agent_key);
  }

  if (Visits) {
    // The site as counted (small letters) and the whole agent as logged, each hashed
    // once while the same client's lines follow one another.
    if (m.host.wide == 0)
      m.host.wide = XXH3_64bits(m.host.text, static_cast<size_t>(m.host.length));
    if (m.agent.wide == 0)
      m.agent.wide = XXH3_64bits(m.agent.raw, static_cast<size_t>(m.agent.raw_length));
    prep.visitor = visitor_key(m.host.wide, m.agent.wide);
  }
  // Visits and the agents' rows count pages; the test is made here, on the workers.
  if (Visits || whole_agent.wanted) prep.page = is_page(rec.url, rec.status);
  if (whole_agent.wanted)
    prep.agent_hash = XXH3_64bits(rec.agent_whole, strnlen(rec.agent_whole, agent_whole_size - 1));
}

bool record_time_stamp(const char* date_text, char (&stamp)[15]) {
  char d[date_size];
  record_date time;
  if (!read_date(date_text, d, time)) return false;
  build_stamp(d, time.month, stamp);
  const size_t used = std::strlen(stamp);
  std::memset(stamp + used, 0, sizeof stamp - used);
  return true;
}

record_outcome record_step() {
  record_prep prep;
  record_prepare(log_record, prep);
  return record_account(log_record, prep);
}

namespace {

// The steps of record_account, in their order. Each runs once per record and is
// inlined into it.

// The log clock set to a record's time.
inline void set_clock(const record_date& t) {
  clock_year = t.year;
  clock_month = t.month;
  clock_day = t.day;
  clock_hour = t.hour;
  clock_min = t.minute;
  clock_sec = t.second;
}

// A record with an unusable date changes nothing but the message.
record_outcome reject_bad_date() {
  if (!line_warning(warning_kind::bad_date, msg_bad_date)) return record_bad_date;
  if (Debug)
    console_error(":\n%s\n", line_copy);
  else
    console_error("\n");
  return record_bad_date;
}

// Right after a restore: false for a record the run that saved the state counted. The
// first later record ends the restore; one of another month also ends the restored
// month, which that run reported, trackers included, without a report.
inline bool past_restored_state(const record_date& t) {
  if (std::strcmp(record_stamp, last_stamp) <= 0) return false;
  after_restore = 0;
  if (t.month != clock_month) {
    finish_site_adds();
    hits_this_hour = 0;
    sites_today = 0;
    hnode_table_empty(day_site_table);
    clear_month_data();
    set_clock(t);
    std::memcpy(last_stamp, record_stamp, sizeof record_stamp);
    last_day = t.day;
    first_day = t.day;
  }
  return true;
}

// Order: false for a record from an hour before the newest one seen; a newer one
// becomes the newest.
inline bool in_hour_order() {
  const int order = hour_order(record_stamp, last_stamp);
  if (order < 0) return false;
  if (order > 0) std::memcpy(last_stamp, record_stamp, sizeof record_stamp);
  return true;
}

// Log clock: a record of another month closes the old month's hour and day whatever
// their numbers, does not widen the old month's days, and has the old month reported
// and ended.
inline void move_clock(const record_date& t) {
  if (clock_month == 0) {
    set_clock(t);
    first_day = t.day;
  }
  const bool new_month = t.month != clock_month;
  if (!new_month && t.day > last_day) last_day = t.day;
  clock_sec = t.second;
  clock_min = t.minute;
  if (new_month || t.hour != clock_hour) close_hour(t.hour);
  if (new_month || t.day != clock_day) close_day(t.day);
  if (new_month) {
    if (month_report) month_report();
    clear_month_data();
    clock_month = t.month;
    clock_year = t.year;
    first_day = t.day;
    last_day = t.day;
  }
}

// The include and ignore rules: include beats ignore.
inline bool left_out_by_rules(const LogRecord& rec) {
  const bool included = listed(include_site_list, rec.host) ||
                        listed(include_url_list, rec.url) ||
                        listed(include_ref_list, rec.referrer) ||
                        listed(include_agent_list, rec.agent);
  if (included) return false;
  return listed(ignore_site_list, rec.host) || listed(ignore_url_list, rec.url) ||
         listed(ignore_agent_list, rec.agent) || listed(ignore_ref_list, rec.referrer);
}

// Counting: the response, the names in their tables (the site adds here or, with
// defer, handed out), the totals and the day's and the hour's series.
inline void count_record(LogRecord& rec, const record_prep& prep, const record_date& t,
                         uint32_t files, double bytes, site_job* defer) {
  const int status = rec.status;
  response_table[response_index(status)].count++;

  if (defer == nullptr) {
    site_job job;
    job.add = true;
    job.files = files;
    job.bytes = bytes;
    run_site_job(rec.host, prep.host_key, job, sites_today, total_sites);
  } else {
    // Field by field: a job built on the stack and copied whole would be read back
    // before its parts have left the store buffer, behind every store still waiting.
    defer->add = true;
    defer->files = files;
    defer->bytes = bytes;
    defer->group = nullptr;
  }
  if (status == 200 || status == 304) {
    if (unode_add(rec.url, prep.url_key, flag_plain, 1, bytes, total_urls, url_table) != 0)
      console_error("%s %s\n", msg_add_url_error, rec.url);
  }
  if (TopReferrers != 0 && rec.referrer[0] != '\0') {
    if (rnode_add(rec.referrer, prep.referrer_key, flag_plain, 1, total_refs, ref_table) != 0)
      console_error("%s %s\n", msg_add_ref_error, rec.referrer);
  }
  if (TopAgents != 0 && rec.agent[0] != '\0') {
    if (anode_add(rec.agent, prep.agent_key, flag_plain, 1, total_agents, agent_table) != 0)
      console_error("%s %s\n", msg_add_agent_error, rec.agent);
  }

  const int di = t.day - 1;  // 0..30 after the date check
  const int hi = t.hour;     // 0..23 after the date check
  total_hits++;
  hits_this_hour++;
  day_hits[di]++;
  hour_hits[hi]++;
  total_bytes += bytes;
  day_bytes[di] += bytes;
  hour_bytes[hi] += bytes;
  if (status == 200) {
    total_files++;
    day_files[di]++;
    hour_files[hi]++;
  }
}

// Visits: the request to its visitor, and a visit's first page to the entry pages.
inline void count_visit(const LogRecord& rec, const record_prep& prep, const record_date& t) {
  const uint32_t seconds = month_seconds(t.day, t.hour, t.minute, t.second);
  if (!visit_request(prep.visitor, t.day, seconds, visit_gap_limit(), prep.page)) return;
  if (unode_add(rec.url, prep.url_key, flag_plain, 1, 0, total_entry_pages, entry_table) != 0)
    console_error("%s %s\n", msg_add_url_error, rec.url);
}

// The agent's classes. With Robots apart, a robot's request (its agent listed, or a
// request for /robots.txt) is counted in its robot's row and nowhere else: true. With
// Browsers yes, a person's request is counted in its browser and system families.
inline bool count_agent_kind(const LogRecord& rec, const record_prep& prep, double bytes,
                             agent_kind& k) {
  k = agent_kind_of(prep.agent_hash, rec.agent_whole);
  const std::string_view url(rec.url);
  const bool page = prep.page;
  if (robots_apart) {
    if (k.robot >= 0) {
      count_robot(robot_row_of_pattern(k.robot), page, bytes, record_stamp);
      return true;
    }
    if (url == "/robots.txt") {
      const char* name = rec.agent_whole[0] != '\0' ? rec.agent_whole : "-";
      count_robot(robot_row_named(name, "robots.txt", false), page, bytes, record_stamp);
      return true;
    }
  }
  if (k.browser >= 0) {
    family_row& b = browser_rows[static_cast<size_t>(k.browser)];
    b.hits++;
    if (page) b.pages++;
  }
  if (k.system >= 0) {
    family_row& o = system_rows[static_cast<size_t>(k.system)];
    o.hits++;
    if (page) o.pages++;
  }
  return false;
}

// Missing and failing pages: a 404 under its URL and its referrer (a direct request has
// none), a 5xx under its URL.
inline void count_missing(LogRecord& rec, const record_prep& prep) {
  const int status = rec.status;
  if (status == 404) {
    if (unode_add(rec.url, prep.url_key, flag_plain, 1, 0, total_missing, missing_table) != 0)
      console_error("%s %s\n", msg_add_url_error, rec.url);
    if (rec.referrer[0] != '\0' && rec.referrer[0] != '-' &&
        rnode_add(rec.referrer, prep.referrer_key, flag_plain, 1, total_missing_refs,
                  missing_ref_table) != 0)
      console_error("%s %s\n", msg_add_ref_error, rec.referrer);
  } else if (status >= 500 && status <= 599) {
    if (unode_add(rec.url, prep.url_key, flag_plain, 1, 0, total_failing, failing_table) != 0)
      console_error("%s %s\n", msg_add_url_error, rec.url);
  }
}

// Groups: the request once more under each matching group pattern.
inline void count_groups(const LogRecord& rec, const record_prep& prep, uint32_t files,
                         double bytes, site_job* defer) {
  if (const nlist* g = group_of(group_url_list, rec.url)) {
    if (unode_add(g->name, flag_group, 1, bytes, discard_count, url_table) != 0)
      console_error("%s %s\n", msg_add_url_error, g->name);
  }
  if (const nlist* g = group_of(group_site_list, rec.host)) {
    site_job group;
    group.files = files;
    group.bytes = bytes;
    group.group = g;
    if (defer == nullptr) {
      run_site_job(rec.host, prep.host_key, group, sites_today, total_sites);
    } else {
      defer->group = g;
    }
  }
  if (const nlist* g = group_of(group_ref_list, rec.referrer)) {
    // rnode_add may rewrite its buffer; the pattern itself must stay as configured.
    char name[nlist_name_limit + 1 > 19 ? nlist_name_limit + 1 : 19];
    std::memcpy(name, g->name, sizeof g->name);
    name[sizeof name - 1] = '\0';
    if (rnode_add(name, flag_group, 1, discard_count, ref_table) != 0)
      console_error("%s %s\n", msg_add_ref_error, name);
  }
  if (const nlist* g = group_of(group_agent_list, rec.agent)) {
    if (anode_add(g->name, flag_group, 1, discard_count, agent_table) != 0)
      console_error("%s %s\n", msg_add_agent_error, g->name);
  }
}

}  // namespace

record_outcome record_account(LogRecord& rec, const record_prep& prep, site_job* defer) {
  // Another virtual host's record is left out before it can move the clock, so each
  // host's pages are those of its own lines.
  if (virtual_host_list != nullptr && nlist_find(virtual_host_list, rec.vhost) == nullptr)
    return record_ignored;

  if (!prep.date_ok) return reject_bad_date();
  const record_date& t = prep.time;
  good_date_seen = 1;
  std::memcpy(record_stamp, prep.stamp, sizeof record_stamp);

  // Records already counted by the run that saved the restored state.
  if (after_restore && !past_restored_state(t)) return record_ignored;
  if (!in_hour_order()) return record_ignored;

  // The site lookups come last; their index slots load while the clock moves.
  if (defer == nullptr) {
    hnode_prefetch(rec.host, prep.host_key, site_table);
    hnode_prefetch(rec.host, prep.host_key, day_site_table);
    // Read line by line, the visitor's slot too (the threaded reader asked for it ahead).
    if (Visits) visitor_prefetch(prep.visitor);
  }

  move_clock(t);
  if (left_out_by_rules(rec)) return record_ignored;

  const uint32_t files = rec.status == 200 ? 1 : 0;
  const double bytes = static_cast<double>(rec.bytes);
  agent_kind kind;
  if (whole_agent.wanted && count_agent_kind(rec, prep, bytes, kind)) return record_counted;
  count_record(rec, prep, t, files, bytes, defer);
  if (Visits) {
    const uint64_t visits = total_visits;
    count_visit(rec, prep, t);
    // A visit begun here counts for the agent's browser and system families.
    if (total_visits != visits) count_family_visit(kind);
  }
  if (MissingPages) count_missing(rec, prep);
  count_groups(rec, prep, files, bytes, defer);
  return record_counted;
}

void run_site_job(const char* host, const name_key& host_key, const site_job& job,
                  uint64_t& day_sites, uint64_t& month_sites) {
  if (job.add) {
    if (hnode_add(host, host_key, flag_plain, 1, job.files, job.bytes, day_sites,
                  day_site_table) != 0)
      console_error("%s %s\n", msg_add_day_site_error, host);
    if (hnode_add(host, host_key, flag_plain, 1, job.files, job.bytes, month_sites,
                  site_table) != 0)
      console_error("%s %s\n", msg_add_site_error, host);
  }
  if (job.group != nullptr) {
    // A group entry is never counted: the counter only takes the add's argument.
    uint64_t uncounted = 0;
    if (hnode_add(job.group->name, flag_group, 1, job.files, job.bytes, uncounted, site_table) != 0)
      console_error("%s %s\n", msg_add_site_error, job.group->name);
  }
}
