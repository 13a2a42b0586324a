// The log line parser: owns line_buffer, line_copy and log_record, splits a line in
// place and copies its fields into the record with their fixed limits.
// Runs once per log line: no allocation, one pass over the line for the split (after
// its length is taken), and the fields are only ever cleared by their first byte.
// Every read and write stays inside line_buffer up to its terminating NUL and inside
// the record's fields, whatever bytes the line holds.
#include "intake/parser.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/console.h"
#include "base/settings.h"
#include "intake/log_format.h"
#include "intake/line_warnings.h"
#include "lang/catalogue.h"

agent_switch whole_agent;
char line_buffer[line_size];
char line_copy[line_size];
LogRecord log_record;

namespace {

// The split looks at the line sixteen bytes at a time, through two masks: bit i set
// where byte i is a blank, and where it is one of the other characters that matter
// (quote, parentheses, brackets; the line's end is known, so NUL is not one). Runs
// of ordinary characters cost one step a block, and the blanks between two of the
// others are settled together.
constexpr int block = 16;

struct block_masks {
  unsigned blanks;
  unsigned others;
  unsigned quotes;  // among the others
};

#if defined(__SSE2__)
inline block_masks special_masks(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
  // (c | 1) == ')' holds for both parentheses.
  const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
  const __m128i parens = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(')'));
  const __m128i open = _mm_cmpeq_epi8(v, _mm_set1_epi8('['));
  const __m128i close = _mm_cmpeq_epi8(v, _mm_set1_epi8(']'));
  const __m128i others = _mm_or_si128(_mm_or_si128(quote, parens), _mm_or_si128(open, close));
  return {static_cast<unsigned>(_mm_movemask_epi8(blank)),
          static_cast<unsigned>(_mm_movemask_epi8(others)),
          static_cast<unsigned>(_mm_movemask_epi8(quote))};
}

inline unsigned quote_mask(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
}
#else
inline block_masks special_masks(const char* p) {
  block_masks m{0, 0, 0};
  for (int i = 0; i < block; ++i) {
    const char c = p[i];
    if (c == ' ') m.blanks |= 1u << i;
    if (c == '"' || c == '(' || c == ')' || c == '[' || c == ']') m.others |= 1u << i;
    if (c == '"') m.quotes |= 1u << i;
  }
  return m;
}

inline unsigned quote_mask(const char* p) {
  unsigned m = 0;
  for (int i = 0; i < block; ++i) {
    if (p[i] == '"') m |= 1u << i;
  }
  return m;
}
#endif

// Prints a truncation warning (unless it is only counted); with Debug the whole field
// follows, taken from the split line (it ends at its NUL).
void truncation_warning(warning_kind kind, const char* message, const char* line, int field_start) {
  if (!line_warning(kind, message)) return;
  if (Debug)
    console_error(": %s\n", line + field_start);
  else
    console_error("\n");
}

// Where the split put its NULs, in line order, so that the fields' ends are known
// without another search. A line with more cuts than fit keeps the first ones; past
// them the ends are searched for.
constexpr int max_cuts = 32;

struct split_line {
  char* line;
  int end = 0;         // the line's length: its first NUL before the split
  int cuts[max_cuts];  // positions of the NULs the split wrote
  int count = 0;
  bool overflow = false;  // more cuts than recorded
};

// The closing quote of a quoted stretch that goes on past the block at 'at': the
// first quote in the blocks from 'from' (a block's end) on, or e when there is none.
// Reads like the split, in blocks wholly before e.
int closing_quote(const char* line, int from, int e) {
  for (int at = from; at < e; at += block) {
    unsigned q;
    if (e - at >= block) {
      q = quote_mask(line + at);
    } else if (e >= block) {
      q = quote_mask(line + e - block) >> (block - (e - at));
    } else {
      char tail[block] = {};
      std::memcpy(tail, line + at, static_cast<size_t>(e - at));
      q = quote_mask(tail);
    }
    if (q != 0) return at + __builtin_ctz(q);
  }
  return e;
}

// Splits s.line in place, noting its cuts and the line's end. Outside quotes a blank
// becomes NUL unless it lies inside parentheses or brackets; inside quotes only the
// closing quote matters (blanks stay, parentheses and brackets are not counted), so a
// quoted stretch is passed over by the quotes' mask: within the block when it closes
// there, else through the blocks after it. The line is read in blocks of sixteen
// bytes that lie wholly before its end; the last, shorter stretch is read as the
// block that ends at the line's end (a line shorter than a block is copied into a
// zeroed one first), so no read goes past the terminating NUL.
void split_noting(split_line& s) {
  int parens = 0;
  int brackets = 0;
  char* const line = s.line;
  const int e = static_cast<int>(std::strlen(line));
  s.end = e;
  int count = 0;  // cuts noted, kept out of s while the loop runs
  bool overflow = false;
  int at = 0;  // the start of the block being looked at
  while (at < e) {
    block_masks m;
    int n = e - at;
    if (n >= block) {
      m = special_masks(line + at);
      n = block;
    } else if (e >= block) {
      // The block that ends at the line's end, its bits moved to start at 'at'.
      m = special_masks(line + e - block);
      m.blanks >>= block - n;
      m.others >>= block - n;
      m.quotes >>= block - n;
    } else {
      char tail[block] = {};
      std::memcpy(tail, line + at, static_cast<size_t>(n));
      m = special_masks(tail);
    }
    int next = at + n;
    unsigned blanks = m.blanks;
    unsigned others = m.others;
    const unsigned quotes = m.quotes;
    for (;;) {
      // The blanks before the next other special character (all of them when there is
      // none) are cut together, or all kept inside parentheses or brackets.
      const unsigned before = others != 0 ? blanks & ((others & (0u - others)) - 1u) : blanks;
      if (parens == 0 && brackets == 0) {
        for (unsigned cuts = before; cuts != 0; cuts &= cuts - 1) {
          const int i = at + __builtin_ctz(cuts);
          line[i] = '\0';
          if (count < max_cuts)
            s.cuts[count++] = i;
          else
            overflow = true;
        }
      }
      blanks &= ~before;
      if (others == 0) break;
      const unsigned bit = others & (0u - others);
      const int i = at + __builtin_ctz(others);
      others &= others - 1;
      if ((quotes & bit) != 0) {
        // Everything up to the closing quote is passed over.
        const unsigned later = quotes & ~((bit << 1) - 1u);
        if (later != 0) {
          const unsigned through = ((later & (0u - later)) << 1) - 1u;
          blanks &= ~through;
          others &= ~through;
          continue;
        }
        const int q = closing_quote(line, at + n, e);
        next = q < e ? q + 1 : e;  // with no closing quote the rest of the line is quoted
        break;
      }
      const char c = line[i];
      if (c == '(')
        ++parens;
      else if (c == ')') {
        if (parens > 0) --parens;
      } else if (c == '[')
        ++brackets;
      else if (brackets > 0)
        --brackets;
    }
    at = next;
  }
  s.count = count;
  s.overflow = overflow;
}

// The walk over a split line's fields, in field order, with its own copy of what the
// split noted, so that it stays in registers while the fields are copied out.
struct field_cursor {
  const char* line;
  const int* cuts;
  int count;
  int e;  // the line's end
  bool overflow;
  int next = 0;  // the first recorded cut not yet passed

  explicit field_cursor(const split_line& s)
      : line(s.line), cuts(s.cuts), count(s.count), e(s.end), overflow(s.overflow) {}

  // The first NUL at or after pos: a cut, or the line's end. A cut given out is passed
  // at once, since the next field starts behind it.
  [[gnu::always_inline]] int field_end(int pos) {
    while (next < count && cuts[next] < pos) ++next;
    if (next < count) return cuts[next++];
    if (!overflow) return e;
    return pos + static_cast<int>(std::strlen(line + pos));
  }

  // Copies the field at pos into dst (room for n characters plus the terminator).
  // The copy stops at the field's end or at the limit: pos + n when that lies before
  // the line end e, otherwise e - 1, so the last character of the line is never
  // copied. Returns true when it stopped before the field's end (the field was too
  // long). pos then moves to the field's end and over its NUL unless that is the
  // line's end.
  [[gnu::always_inline]] bool copy_field(char* dst, int n, int& pos) {
    const int limit = (pos + n < e) ? pos + n : e - 1;
    const int room = limit > pos ? limit - pos : 0;
    const int end = field_end(pos);
    const int len = end - pos < room ? end - pos : room;
    std::memcpy(dst, line + pos, static_cast<size_t>(len));
    dst[len] = '\0';
    const bool too_long = pos + len < end;
    pos = end;
    if (pos != e) ++pos;
    return too_long;
  }

  // Moves pos to the next NUL (at e at the latest) and over it unless it is at e.
  [[gnu::always_inline]] void skip_field(int& pos) {
    pos = field_end(pos);
    if (pos != e) ++pos;
  }
};

// The status as read_int reads it; the usual run of a few digits without the call.
int read_status(const char* text) {
  int value = 0;
  int i = 0;
  for (; i < 9 && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  if (i == 0 || i == 9) return read_int(text);  // blanks, a sign, or a long run
  return value;
}

// Unsigned decimal digits at text; values above 4294967295 give 4294967295.
unsigned long read_bytes(const char* text) {
  constexpr unsigned long long cap = 4294967295ULL;
  unsigned long long value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    if (value <= cap) value = value * 10 + static_cast<unsigned>(*p - '0');
  }
  return static_cast<unsigned long>(value > cap ? cap : value);
}

}  // namespace

void split_fields() { split_fields(line_buffer); }

void split_fields(char* line) {
  split_line s;
  s.line = line;
  split_noting(s);
}

int parse_line() {
  parse_notes notes;
  const int shaped = parse_fields(line_buffer, log_record, notes);
  if (notes.truncated != 0) print_parse_notes(notes, line_buffer);
  return shaped;
}

void print_parse_notes(const parse_notes& notes, const char* line) {
  const char* const messages[4] = {msg_trunc_host, msg_trunc_date, msg_trunc_request,
                                   msg_trunc_referrer};
  constexpr warning_kind kinds[4] = {warning_kind::cut_host, warning_kind::cut_date,
                                     warning_kind::cut_request, warning_kind::cut_referrer};
  for (int f = 0; f < 4; ++f) {
    if (notes.truncated & (1u << f)) truncation_warning(kinds[f], messages[f], line, notes.start[f]);
  }
}

int parse_fields(char* line, LogRecord& rec, parse_notes& notes) {
  if (log_format_active) return log_format_read(active_format, line, rec, notes);
  clear_record(rec, notes);
  split_line s;
  s.line = line;
  split_noting(s);
  const int e = s.end;
  field_cursor f(s);

  // Notes a field that was cut, with where it starts for the Debug form.
  auto cut = [&notes](unsigned field, int start) {
    notes.truncated = static_cast<unsigned char>(notes.truncated | (1u << field));
    notes.start[field] = start;
  };

  int pos = 0;
  int start = pos;
  if (f.copy_field(rec.host, host_size - 1, pos)) cut(0, start);

  f.skip_field(pos);  // identity
  f.skip_field(pos);  // user

  const void* bracket = std::memchr(line + pos, '[', static_cast<size_t>(e - pos));
  if (!bracket) return 0;
  pos = static_cast<int>(static_cast<const char*>(bracket) - line);

  start = pos;
  if (f.copy_field(rec.date_text, date_size - 1, pos)) cut(1, start);
  if (rec.date_text[0] != '[' || rec.date_text[1] == '\0' || rec.date_text[2] == '\0' ||
      rec.date_text[3] != '/')
    return 0;
  if (pos >= e) return 0;

  start = pos;
  if (f.copy_field(rec.url, url_size - 1, pos)) cut(2, start);
  if (rec.url[0] != '"') return 0;
  if (pos >= e) return 0;

  rec.status = read_status(line + pos);
  f.skip_field(pos);

  const char first = line[pos];
  rec.bytes = (first >= '0' && first <= '9') ? read_bytes(line + pos) : 0;
  f.skip_field(pos);

  start = pos;
  if (f.copy_field(rec.referrer, referrer_size - 1, pos)) cut(3, start);

  const int agent_start = pos;
  f.copy_field(rec.agent, agent_size - 1, pos);  // a longer agent is cut silently
  if (whole_agent.wanted) copy_whole_agent(line + agent_start, static_cast<size_t>(pos - agent_start), rec.agent_whole);
  return 1;
}
