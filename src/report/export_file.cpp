// The exports' files: written through atomic_file, their failures noted for the main
// thread to report.
#include "report/export_file.h"

#include <cstdio>

#include "lang/catalogue.h"

// Failures are gathered here while an export is written and printed later: export_output passes a
// failed open or commit to note(), and report_export_failures replays the kept ones through
// output_failed.
void export_failures::note(const char* message, const char* name, int error) {
  if (count < static_cast<int>(sizeof noted / sizeof noted[0])) {
    failure& f = noted[count];
    f.message = message;
    std::snprintf(f.name, sizeof f.name, "%.*s", static_cast<int>(sizeof f.name - 1), name);
    f.error = error;
  }
  ++count;
}

void report_export_failures(const export_failures& failures) {
  const int kept = static_cast<int>(sizeof failures.noted / sizeof failures.noted[0]);
  for (int i = 0; i < failures.count && i < kept; ++i)
    output_failed(failures.noted[i].message, failures.noted[i].name, failures.noted[i].error);
  // Counts the failures whose details were dropped: 20 failures give 16 messages and add 4 here.
  output_failures += failures.count > kept ? failures.count - kept : 0;
}

export_output::export_output(const char* file_name, export_failures& failures) : failures_(failures) {
  if (!atomic_open(file_, file_name)) failures_.note(msg_file_open_error, file_name, file_.error);
}

bool export_output::finish() {
  // A failed open was already noted by the constructor, so nothing is noted twice.
  if (!file_.stream) return false;
  if (atomic_commit(file_, true)) return true;
  failures_.note(msg_write_error, file_.target, file_.error);
  return false;
}

// The result has nowhere to go from a destructor, but a failed commit still reaches failures_.
export_output::~export_output() { (void)finish(); }
