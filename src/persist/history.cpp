// The history file: reads the twelve monthly summary lines into the history slots at
// start-up and writes them back at the end of a run. Writing goes through atomic_file,
// so the previous file survives any failure or interruption of the write.
// Never indexes a slot outside 0..11; reads lines through one fixed buffer.
#include "persist/history.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/console.h"
#include "base/settings.h"
#include "lang/catalogue.h"
#include "base/atomic_file.h"
#include "stats/model.h"

namespace {

constexpr int history_slots = 12;
constexpr int line_size = 4096;

struct file_closer {
  void operator()(FILE* f) const { std::fclose(f); }
};
using input_file = std::unique_ptr<FILE, file_closer>;

void clear_slots() {
  for (int i = 0; i < history_slots; ++i) {
    history_month[i] = 0;
    history_year[i] = 0;
    history_hits[i] = 0;
    history_files[i] = 0;
    history_sites[i] = 0;
    history_kbytes[i] = 0;
    history_first_day[i] = 0;
    history_last_day[i] = 0;
  }
}

// Scans one month line into slot m-1. Fields are taken in order up to the first one
// that does not convert; the later fields keep what the slot held.
void scan_month_line(const char* line, int m) {
  int month = 0, year = 0, first = 0, last = 0;
  unsigned long hits = 0, files = 0, sites = 0;
  double kbytes = 0;
  int fields = std::sscanf(line, "%d %d %lu %lu %lu %lf %d %d", &month, &year, &hits,
                           &files, &sites, &kbytes, &first, &last);
  const int slot = m - 1;
  if (fields >= 1) history_month[slot] = month;
  if (fields >= 2) history_year[slot] = year;
  if (fields >= 3) history_hits[slot] = static_cast<uint32_t>(hits);
  if (fields >= 4) history_files[slot] = static_cast<uint32_t>(files);
  if (fields >= 5) history_sites[slot] = static_cast<uint32_t>(sites);
  if (fields >= 6) history_kbytes[slot] = kbytes;
  if (fields >= 7) history_first_day[slot] = first;
  if (fields >= 8) history_last_day[slot] = last;
}

}  // namespace

void history_read() {
  clear_slots();

  input_file file(std::fopen(HistoryName, "r"));
  if (!file) {
    console_info("%s\n", msg_history_not_found);
    return;
  }
  console_info("%s %s\n", msg_reading_history, HistoryName);

  char line[line_size];
  while (std::fgets(line, sizeof line, file.get()) != nullptr) {
    int m = read_int(line);
    if (m >= 1 && m <= history_slots) {
      scan_month_line(line, m);
    } else {
      console_error("%s (mth=%d)\n", msg_history_bad_record, m);
    }
  }
}

void history_write() {
  atomic_file file;
  if (!atomic_open(file, HistoryName)) {
    output_failed(msg_history_write_error, HistoryName, file.error);
    return;
  }
  console_info("%s\n", msg_saving_history);

  bool ok = true;
  for (int i = 0; i < history_slots && ok; ++i) {
    if (history_month[i] == 0 || history_hits[i] == 0) continue;
    ok = std::fprintf(file.stream, "%d %d %lu %lu %lu %.0f %d %d\n", history_month[i],
                      history_year[i], static_cast<unsigned long>(history_hits[i]),
                      static_cast<unsigned long>(history_files[i]),
                      static_cast<unsigned long>(history_sites[i]), history_kbytes[i],
                      history_first_day[i], history_last_day[i]) >= 0;
  }
  if (!atomic_commit(file, ok)) output_failed(msg_history_write_error, HistoryName, file.error);
}
