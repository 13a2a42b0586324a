// The two read loops. Each is written once, as a template over what watches the lines:
// the program's loops watch nothing (the calls vanish when compiled), the fuzz
// targets' loops call their observers.
#include "intake/read_loop.h"

#include <cstring>

#include "base/console.h"
#include "base/settings.h"
#include "base/terminal.h"
#include "intake/line_warnings.h"
#include "intake/log_input.h"
#include "intake/log_merge.h"
#include "intake/log_positions.h"
#include "intake/read_ahead.h"
#include "intake/reorder.h"
#include "lang/catalogue.h"

namespace {

// A single log that continues at a place (intake/log_positions) numbers its lines from
// there.
unsigned long single_line_base = 0;

struct no_watch {
  void parsed(const LogRecord&) const {}
  void recorded(const LogRecord&, record_outcome) const {}
};

struct hook_watch {
  const read_watch& hooks;
  void parsed(const LogRecord& rec) const {
    if (hooks.after_parse != nullptr) hooks.after_parse(rec);
  }
  void recorded(const LogRecord& rec, record_outcome outcome) const {
    if (hooks.after_record != nullptr) hooks.after_record(rec, outcome);
  }
};

void count_outcome(read_counts& counts, record_outcome outcome) {
  if (outcome == record_ignored) ++counts.ignored;
  if (outcome == record_bad_date) ++counts.bad;
}

// With Debug, the dropped rest of an over-long line is shown as it is read.
void echo_dropped(const char* text, bool last) { console_error(last ? "%s\n" : "%s", text); }

// A log's name in the line warnings and the progress line: one of the merged logs, or the one log
// (standard input: "STDIN").
const char* merged_log_name(int log) { return merge_log_name(log); }
const char* single_log_name(int) { return LogFile != nullptr ? LogFile : "STDIN"; }

// The progress line at a terminal: the log of the line in hand, the lines so far.
void draw_progress(bool merged, unsigned long lines) {
  progress_draw((merged ? merged_log_name : single_log_name)(line_place.log), lines, log_bytes_read());
}

// A bad record, with its log's name and its line number there (line_place). With Debug
// the line follows.
void bad_record_message(const char* shown) {
  if (!line_warning(warning_kind::bad_record, msg_bad_record)) return;
  if (shown != nullptr)
    console_error(":\n%s\n", shown);
  else
    console_error("\n");
}

// The accounting of a line while lines are held back (intake/reorder): a line that goes
// on at once keeps its site job in the ring; any other gets one in its place among
// them when the site thread makes the site adds.
template <typename Watch>
void account_held(parsed_line& line, read_counts& counts, const Watch& watch) {
  const bool in_ring = line.defer != nullptr;
  if (!in_ring) line.defer = read_ahead_site_job(line.rec.host, line.prep.host_key);
  const record_outcome outcome = record_account(line.rec, line.prep, line.defer);
  read_ahead_accounted(in_ring);
  watch.recorded(line.rec, outcome);
  count_outcome(counts, outcome);
}

// The slot the next line is read into while lines are held back: when every slot
// holds a line, the oldest goes on first (said once in the run).
template <typename Watch>
parsed_line* next_slot(read_counts& counts, const Watch& watch) {
  for (;;) {
    if (parsed_line* slot = reorder_slot()) return slot;
    if (reorder_cap_news()) console_error("%s (%d)\n", msg_reorder_full, reorder_max_lines);
    // No slot is free only while lines are held, so there is an oldest.
    account_held(*reorder_oldest(), counts, watch);
  }
}

// Holds a line with a usable time (seconds: reorder_time), after the held lines more
// than the window older.
template <typename Watch>
void hold_line(parsed_line& line, int64_t seconds, read_counts& counts, const Watch& watch) {
  reorder_hold(&line, seconds);
  while (parsed_line* due = reorder_due(seconds)) account_held(*due, counts, watch);
}

// Every line still held, at the end of the input.
template <typename Watch>
void flush_held(read_counts& counts, const Watch& watch) {
  while (parsed_line* line = reorder_oldest()) account_held(*line, counts, watch);
}

// The line-by-line loop over the log, or with merged over the merge of several logs;
// with reordered, the lines with a usable time are held back (intake/reorder) and
// their messages come as they are read.
template <bool merged, bool reordered, typename Watch>
read_counts read_lines(const Watch& watch) {
  read_counts counts;
  line_origin origin;
  parsed_line* slot = nullptr;
  for (;;) {
    if (reordered) slot = next_slot(counts, watch);
    const int length = merged ? merge_read_line(line_buffer, line_size, origin)
                              : log_read_line(line_buffer, line_size);
    if (length == 0) break;
    ++counts.read;
    if (merged)
      line_place = warning_place{origin.log, origin.line};
    else
      line_place.line = single_line_base + counts.read;
    if (progress_due()) draw_progress(merged, counts.read);

    if (log_read_full(line_buffer, length, line_size)) {
      ++counts.bad;
      if (line_warning(warning_kind::oversized, msg_oversized_record)) {
        if (Debug)
          console_error(":\n%s", line_buffer);
        else
          console_error("\n");
      }
      if (merged)
        merge_drop_rest(line_buffer, line_size, Debug ? echo_dropped : nullptr);
      else
        log_drop_rest(line_buffer, line_size, Debug ? echo_dropped : nullptr);
      continue;
    }

    // The untouched copy is only ever shown with Debug. The header test can read the
    // split line: splitting only changes blanks, and "format=" holds none.
    if (Debug) std::memcpy(line_copy, line_buffer, std::strlen(line_buffer) + 1);

    LogRecord& rec = reordered ? slot->rec : log_record;
    int shaped;
    if (reordered) {
      parse_notes notes;
      shaped = parse_fields(line_buffer, rec, notes);
      if (notes.truncated != 0) print_parse_notes(notes, line_buffer);
    } else {
      shaped = parse_line();
    }
    watch.parsed(rec);
    if (!shaped) {
      if (line_place.line == 1 && std::strncmp(line_buffer, "format=", 7) == 0) {
        ++counts.ignored;
        console_info("%s\n", msg_header_record);
      } else {
        ++counts.bad;
        bad_record_message(Debug ? line_copy : nullptr);
      }
      continue;
    }

    record_outcome outcome;
    if (reordered) {
      record_prepare(rec, slot->prep);
      if (slot->prep.date_ok) {
        hold_line(*slot, reorder_time(slot->prep.time), counts, watch);
        continue;
      }
      // A bad date changes nothing but its message, which comes in its place.
      outcome = record_account(rec, slot->prep);
    } else {
      outcome = record_step();
    }
    watch.recorded(rec, outcome);
    count_outcome(counts, outcome);
  }
  if (reordered) flush_held(counts, watch);
  return counts;
}

// The same loop over lines parsed ahead on other threads (never with Debug, whose
// messages show the raw lines).
template <bool reordered, typename Watch>
read_counts read_lines_ahead(const Watch& watch) {
  read_counts counts;
  const bool merged = merge_active();
  for (;;) {
    // While nothing is held, the line is read into the reader's own memory: most lines
    // then go on at once (parsed_line::in_order), the others are copied into a slot.
    const bool into_slot = reordered && !reorder_empty();
    if (reordered) read_ahead_into(into_slot ? next_slot(counts, watch) : nullptr);
    parsed_line* line = read_ahead_next();
    if (line == nullptr) break;
    ++counts.read;
    line_place = merged ? warning_place{line->log, line->log_line}
                        : warning_place{0, single_line_base + counts.read};
    if (progress_due()) draw_progress(merged, counts.read);

    if (line->overlong) {
      ++counts.bad;
      if (line_warning(warning_kind::oversized, msg_oversized_record)) console_error("\n");
      continue;
    }

    watch.parsed(line->rec);
    if (line->notes.truncated != 0) print_parse_notes(line->notes, line->line);
    if (!line->shaped) {
      // A worker knows only that the line opens the text it was given; a log continued
      // at its place has its header, if any, before that.
      if (line->header && line_place.line == 1) {
        ++counts.ignored;
        console_info("%s\n", msg_header_record);
      } else {
        ++counts.bad;
        bad_record_message(nullptr);
      }
      continue;
    }

    if (reordered && line->prep.date_ok) {
      // A rest line the main thread parsed has no time from the workers.
      const int64_t seconds = line->in_order ? line->seconds : reorder_time(line->prep.time);
      if (line->in_order && reorder_none_newer(seconds)) {
        // Every held line goes on before it, and it before every later line, as they
        // would if it were held.
        if (!reorder_empty()) flush_held(counts, watch);
        account_held(*line, counts, watch);
      } else {
        // Out of log order, its site job comes from the side (read_ahead_site_job).
        line->defer = nullptr;
        parsed_line* held = line;
        if (!into_slot) {
          held = next_slot(counts, watch);
          *held = *line;
        }
        hold_line(*held, seconds, counts, watch);
      }
      continue;
    }
    const record_outcome outcome = record_account(line->rec, line->prep, line->defer);
    watch.recorded(line->rec, outcome);
    count_outcome(counts, outcome);
  }
  if (reordered) flush_held(counts, watch);
  read_ahead_into(nullptr);
  read_ahead_stop();
  return counts;
}

template <bool reordered, typename Watch>
read_counts read_in_order(int workers, const Watch& watch) {
  if (!Debug && workers > 0 &&
      read_ahead_start(workers, reordered ? site_order::accounting : site_order::log,
                       reordered ? ReorderSeconds : 0))
    return read_lines_ahead<reordered>(watch);
  if (merge_active()) return read_lines<true, reordered>(watch);
  return read_lines<false, reordered>(watch);
}

// With ReorderSeconds, the lines held back for it.
template <typename Watch>
read_counts read_lines_with(int workers, const Watch& watch) {
  if (ReorderSeconds <= 0 || !reorder_start(ReorderSeconds))
    return read_in_order<false>(workers, watch);
  const read_counts counts = read_in_order<true>(workers, watch);
  reorder_stop();
  return counts;
}

// The line warnings carry their places while the read lasts, and end with the count of
// those not shown.
template <typename Watch>
read_counts read_with(int workers, const Watch& watch) {
  warnings_begin(merge_active() ? merged_log_name : single_log_name);
  single_line_base = merge_active() ? 0 : position_line_base(log_opened_stream());
  const read_counts counts = read_lines_with(workers, watch);
  if (!merge_active()) position_note_lines(log_opened_stream(), single_line_base + counts.read);
  warnings_end();
  return counts;
}

}  // namespace

read_counts read_log(int workers) { return read_with(workers, no_watch{}); }

read_counts read_log(int workers, const read_watch& watch) {
  return read_with(workers, hook_watch{watch});
}
