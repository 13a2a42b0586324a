// Fuzz target: the format reader. The input's first line is a format string (or a
// preset name), the rest log lines. The string is compiled; a refused one must name
// its problem in a terminated field. A compiled one reads every line, each in a heap
// block of exactly its size so that a read past its end is caught; besides the
// sanitizers it checks that every record field is terminated within its size, that a
// line that does not match is left exactly as it was, that noted fields start inside
// the line, and that the record step's first half takes every record it fills.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "intake/log_format.h"
#include "intake/parser.h"
#include "intake/record.h"

namespace {

// The format reader also fills the virtual host.
void check_record(const LogRecord& r) {
  check_parsed_fields(r);
  check_terminated(r.vhost, "vhost not terminated within its field");
}

log_format format;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* newline = std::memchr(text, '\n', size);
  const size_t format_length = newline != nullptr ? static_cast<size_t>(static_cast<const char*>(newline) - text) : size;
  const std::string format_text(text, format_length);  // a NUL byte ends it, as in a file

  format_error error;
  if (!log_format_compile(format_text.c_str(), format, error)) {
    check_terminated(error.directive, "directive not terminated within its field");
    if (error.problem == format_problem::none) fuzz_fail("refused without a problem");
    return 0;
  }
  if (format.count < 1 || format.count > format_max_steps) fuzz_fail("step count out of range");

  size_t at = format_length + 1;
  while (at < size) {
    const void* end = std::memchr(text + at, '\n', size - at);
    size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - (text + at)) + 1 : size - at;
    if (length > static_cast<size_t>(line_size - 1)) length = line_size - 1;  // as one read takes it
    std::unique_ptr<char[]> line(new char[length + 1]);
    std::memcpy(line.get(), text + at, length);
    line[length] = '\0';
    const std::string before(line.get(), length);
    at += length;

    LogRecord rec;
    std::memset(&rec, 'Z', sizeof rec);
    parse_notes notes;
    const int shaped = log_format_read(format, line.get(), rec, notes);
    if (shaped == 0) {
      if (before.compare(0, length, line.get(), length) != 0) fuzz_fail("a line that does not match was changed");
      if (notes.truncated != 0) fuzz_fail("a line that does not match has notes");
      continue;
    }
    check_record(rec);
    const size_t text_length = std::strlen(before.c_str());
    for (int field = 0; field < 4; ++field) {
      if ((notes.truncated & (1u << field)) == 0) continue;
      if (notes.start[field] < 0 || static_cast<size_t>(notes.start[field]) > text_length)
        fuzz_fail("a noted field starts outside the line");
    }
    record_prep prep;
    record_prepare(rec, prep);
    check_record(rec);
  }
  return 0;
}
