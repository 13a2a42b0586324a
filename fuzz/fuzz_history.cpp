// Fuzz target: the history reader. The input is the history file. After history_read
// every filled slot must belong to its own calendar month (the index page and the
// year chart index by it), and writing the slots and reading them back must give the
// same values (kilobytes rounded to whole numbers, slots without hits dropped).
// Built a second time with FUZZ_RENDER_INDEX as fuzz_history_index: the slots are then
// also drawn into the index page and the year chart, the reader's one consumer.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/settings.h"
#include "fuzz_support.h"
#include "persist/history.h"
#include "stats/model.h"
#ifdef FUZZ_RENDER_INDEX
#include "report/index_page.h"
#include "summary/month_summary.h"
#endif

namespace {

#ifndef FUZZ_RENDER_INDEX
struct slot_values {
  int month, year;
  uint64_t hits, files, sites;
  double kbytes;
  int first_day, last_day;
};

slot_values slot(int i) {
  return {history_month[i], history_year[i],       history_hits[i],      history_files[i],
          history_sites[i], history_kbytes[i],     history_first_day[i], history_last_day[i]};
}

bool same_kbytes(double written, double read) {
  if (std::isnan(written)) return std::isnan(read);
  return std::nearbyint(written) == read;
}

void check_round_trip() {
  slot_values before[12];
  for (int i = 0; i < 12; ++i) before[i] = slot(i);
  history_write();
  history_read();
  for (int i = 0; i < 12; ++i) {
    const slot_values& b = before[i];
    const slot_values a = slot(i);
    if (b.month == 0 || b.hits == 0) {
      if (a.month != 0) fuzz_fail("a slot without hits came back from the file");
      continue;
    }
    if (a.month != b.month || a.year != b.year || a.hits != b.hits || a.files != b.files ||
        a.sites != b.sites || !same_kbytes(b.kbytes, a.kbytes) || a.first_day != b.first_day ||
        a.last_day != b.last_day)
      fuzz_fail("history slot changed by a write and a read");
  }
}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_setup();
  HistoryName = "fuzz.hist";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  verbosity = 0;
  write_input_file(HistoryName, data, size);
  history_read();
  for (int i = 0; i < 12; ++i) {
    if (history_month[i] != 0 && history_month[i] != i + 1)
      fuzz_fail("history slot holds another calendar month");
  }
#ifdef FUZZ_RENDER_INDEX
  write_index_page(build_year_summary());
#else
  check_round_trip();
#endif
  return 0;
}
