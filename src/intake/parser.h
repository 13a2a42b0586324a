// The log line parser: cuts line_buffer in place into the fields of the one
// process-wide LogRecord. Judges nothing but the shape of the line; allocates nothing.
#pragma once

constexpr int line_size = 4096;  // one read takes at most line_size - 1 characters

extern char line_buffer[line_size];  // the line as read, cut into fields by parse_line
extern char line_copy[line_size];    // the line exactly as read, for Debug output

constexpr int host_size = 64;
constexpr int date_size = 29;
constexpr int url_size = 128;
constexpr int referrer_size = 1024;
constexpr int agent_size = 64;
constexpr int vhost_size = 128;

struct LogRecord {
  char host[host_size];          // at most 63 characters
  char date_text[date_size];     // "[dd/Mon/yyyy:hh:mm:ss +zzzz]"
  char url[url_size];            // the quoted request; the record step reduces it
  int status;
  unsigned long bytes;           // at most 4294967295
  char referrer[referrer_size];  // quoted; empty when the line has none
  char agent[agent_size];        // quoted; empty when the line has none
  char vhost[vhost_size];        // the virtual host in small letters (format reader only)
};

extern LogRecord log_record;

// In-place splitting of line_buffer (or of another line): blanks outside quotes,
// brackets and parentheses become NUL. parse_fields splits the same way.
void split_fields();
void split_fields(char* line);

// Fills log_record from line_buffer: 1 when the line has the shape of a log line,
// 0 when not. Prints the four truncation warnings (level 1; Debug adds the field).
int parse_line();

// The fields that were cut while parsing one line, in field order (host, date,
// request, referrer), and where each of them starts in the split line.
struct parse_notes {
  unsigned char truncated = 0;  // bit f set: field f was cut
  int start[4] = {};
};

// Empties the record's fields (by their first byte) and the notes, as every read of a
// line starts.
void clear_record(LogRecord& rec, parse_notes& notes);

// parse_line for any line and record, printing nothing: splits line in place and
// notes the cut fields. With a LogFormat the format reader (intake/log_format) reads
// the line instead. Changes no process-wide state, so it may run on a thread of its
// own.
int parse_fields(char* line, LogRecord& rec, parse_notes& notes);

// Prints the truncation warnings of one parsed line in field order (level 1; Debug
// adds the field, taken from the split line).
void print_parse_notes(const parse_notes& notes, const char* line);
