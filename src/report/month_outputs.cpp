// The month's outputs side by side: the exports only read the summary (and, for the
// full lists, the node tables), which nothing changes until they are joined; they print
// nothing, and the page writer is the only one to touch report_file.
#include "report/month_outputs.h"

#include <exception>
#include <thread>

#include "base/settings.h"
#include "report/csv_export.h"
#include "report/index_page.h"
#include "report/json_export.h"
#include "report/month_page.h"

namespace {

// A writer on a thread of its own, or run in place when no thread can be had; the
// destructor joins it, whichever way the caller is left.
struct export_thread {
  std::thread thread;
  template <typename Write>
  explicit export_thread(Write write) {
    try {
      thread = std::thread(write);
    } catch (const std::exception&) {
      write();
    }
  }
  ~export_thread() { join(); }
  export_thread(const export_thread&) = delete;
  export_thread& operator=(const export_thread&) = delete;
  void join() {
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

void write_month_outputs(const month_summary& s) {
  export_failures json_failures;
  export_failures csv_failures;
  {
    const bool json = (OutputFormats & output_json) != 0;
    const bool csv = (OutputFormats & output_csv) != 0;
    export_thread json_writer([&] {
      if (json) (void)write_month_json(s, json_failures);
    });
    export_thread csv_writer([&] {
      if (csv) (void)write_month_csv(s, csv_failures);
    });
    if (OutputFormats & output_html) (void)write_month_page(s);
  }
  report_export_failures(json_failures);
  report_export_failures(csv_failures);
}

void write_index_outputs(const year_summary& y) {
  if (OutputFormats & output_html) (void)write_index_page(y);
  if (OutputFormats & output_json) {
    export_failures failures;
    (void)write_index_json(y, failures);
    report_export_failures(failures);
  }
}
