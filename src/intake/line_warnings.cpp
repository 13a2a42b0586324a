// The line warnings' counts and places (see line_warnings.h).
#include "intake/line_warnings.h"

#include <array>
#include <cstddef>
#include <vector>

#include "base/console.h"
#include "base/settings.h"
#include "lang/catalogue.h"

// Keeps repeated line messages from flooding the console: warnings_begin empties the counts,
// line_warning prints a message or adds it to a per-kind total across all logs, and warnings_end
// prints those totals.
warning_place line_place;

namespace {

// Words for the counts of the end line, in the order of warning_kind.
const char* const kind_words[warning_kind_count] = {
    msg_more_oversized,   msg_more_cut_hosts, msg_more_cut_dates, msg_more_cut_requests,
    msg_more_cut_referrers, msg_more_bad_records, msg_more_bad_dates,
};

bool reading = false;
const char* (*name_of_log)(int log) = nullptr;
std::vector<std::array<unsigned long, warning_kind_count>> shown_by_log;  // per log, per kind
std::array<unsigned long, warning_kind_count> not_shown{};

}  // namespace

void warnings_begin(const char* (*log_name)(int log)) {
  reading = true;
  name_of_log = log_name;
  shown_by_log.clear();
  not_shown.fill(0);
  line_place = warning_place{};
}

bool line_warning(warning_kind kind, const char* message) {
  // Outside a read name_of_log may still be null, so this path must not reach the call below.
  if (!reading) {
    console_error("%s", message);
    return true;
  }
  const int k = static_cast<int>(kind);
  const int log = line_place.log >= 0 ? line_place.log : 0;
  // Rows appear on demand, zeroed: a first warning from log 2 makes three.
  if (static_cast<size_t>(log) >= shown_by_log.size()) shown_by_log.resize(static_cast<size_t>(log) + 1);
  // Taken only after the resize, which may move the rows and leave an earlier reference dangling.
  unsigned long& shown = shown_by_log[static_cast<size_t>(log)][static_cast<size_t>(k)];
  if (!Debug && shown >= warnings_shown_per_log) {
    ++not_shown[static_cast<size_t>(k)];
    return false;
  }
  ++shown;
  console_error("%s (%s, %s %lu)", message, name_of_log(log), msg_log_line, line_place.line);
  return true;
}

void warnings_end() {
  reading = false;
  bool any = false;
  for (int k = 0; k < warning_kind_count; ++k) {
    const unsigned long n = not_shown[static_cast<size_t>(k)];
    if (n == 0) continue;
    if (!any) console_error("%s", msg_warnings_not_shown);
    // Pieces join into one line, as in " 3 ..., 2 ...", so the newline waits until after the loop.
    console_error("%s %lu %s", any ? "," : "", n, kind_words[k]);
    any = true;
  }
  if (any) console_error("\n");
}
