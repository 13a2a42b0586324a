// The format reader: log lines written by a server's own format string (the Apache
// LogFormat syntax, or one of four named presets). The string is compiled once at
// start-up into a plain program of steps (literal text that must match, fields that
// end at the next literal character, at their closing quote or bracket); a line is
// read by walking the steps once and fills the same LogRecord, with the same fixed
// field sizes and truncation notes, as the built-in reader, so every record goes
// through the same record step. Nothing is allocated, and a line is only read up to
// its end.
#pragma once

#include "intake/log_record.h"

// What a format string can be refused for at start-up.
enum class format_problem : unsigned char {
  none,
  unknown_directive,  // a letter Apache does not define
  time_format,        // %{...}t with a time format other than the bracketed default
  no_time,            // neither %t nor %{...}t
  no_request,         // neither %r nor %U
  adjacent_fields,    // two fields with no text between them that could tell them apart
  unfinished,         // a % or %{ at the end of the string
  too_long,           // more steps or literal text than a program holds
  no_virtual_host,    // VirtualHost rules without %v or %V in the format
};

struct format_error {
  format_problem problem = format_problem::none;
  char directive[32] = "";  // the directive as written, cut to 31 characters
};

// Where the value of a field goes; slot_none: read and ignored.
enum format_slot : unsigned char {
  slot_address,    // %h %a %{c}a: the site
  slot_forwarded,  // %{X-Forwarded-For}i: the site when it holds an address
  slot_time,       // %t, brackets included, or %{...}t in the default format
  slot_request,    // %r
  slot_method,     // %m
  slot_path,       // %U
  slot_query,      // %q
  slot_protocol,   // %H
  slot_status,     // %>s, else %s
  slot_bytes,      // the first of %b %B %O
  slot_referrer,   // %{Referer}i
  slot_agent,      // %{User-Agent}i
  slot_vhost,      // %v %V
  slot_count,
  slot_none = slot_count,
};

// How a field ends in the line.
enum format_end : unsigned char {
  end_at_char,     // at the next occurrence of stop (the next literal's first character)
  end_quoted,      // at the first unescaped '"' that the following literal matches at
  end_bracket,     // %t: from '[' to its ']' inclusive
  end_line,        // the last step: at the end of the line
  end_before_query // %U%q: at the first '?' before where the query field ends
};

struct format_step {
  bool literal = false;
  format_slot slot = slot_none;
  format_end end = end_line;
  bool optional_query = false;  // %q: empty unless the line holds a '?' here
  bool time_plain = false;      // %{...}t: the brackets are added around it
  char stop = '\0';             // end_at_char, end_before_query: the character after
  bool stop_at_line_end = false;  // end_before_query: the query runs to the line end
  short text_at = 0;              // literal: its text in log_format::text
  short text_length = 0;
};

constexpr int format_max_steps = 128;
constexpr int format_text_size = 2048;

struct log_format {
  int count = 0;
  format_step steps[format_max_steps];
  char text[format_text_size];  // the literal texts, one after the other
  bool slot_used[slot_count] = {};
  bool time_plain = false;  // the time is %{...}t: the brackets are added around it
  bool quoted[slot_count] = {};  // the slot's field stands in quotes
};

// Compiles a preset name (common, combined, vhost_combined, vhost_common) or a format
// string. A string in double quotes, followed by nothing or by one word (Apache's
// nickname), is read as Apache's configuration writes it: the text between the quotes,
// with \" for a quote. In literal text \n, \t and a backslash before any other
// character are Apache's escapes. false with the problem when the string cannot be read.
bool log_format_compile(const char* text, log_format& format, format_error& error);

// Reads one line (its end of line, "\n" or "\r\n", is not part of the last field)
// into rec: 1 when the line matches the format, 0 when not (the line is then left as
// it was). Fields that were cut are noted as parse_fields notes them; the line is
// changed only then, each noted field ending at a NUL for the Debug form. Touches no
// process-wide state.
int log_format_read(const log_format& format, char* line, LogRecord& rec, parse_notes& notes);

// The first address of an X-Forwarded-For list, without blanks and a port
// ("[2001:db8::1]:443" gives "2001:db8::1"). false when the list names none ("-",
// empty). Sets begin and end inside the list.
bool forwarded_address(const char* list, const char* list_end, const char*& begin,
                       const char*& end);

// The reader the parse calls use: set when LogFormat is, by log_format_setup.
extern bool log_format_active;
extern log_format active_format;

// At start-up: compiles LogFormat when it is set and checks VirtualHost against it.
// false, with the message on standard error, when the run cannot go on.
bool log_format_setup();

// The message of a refused format, as log_format_setup prints it (without the end of
// line), into out.
void log_format_message(const format_error& error, char* out, int size);
