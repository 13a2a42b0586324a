// The month's outputs side by side: the exports only read the summary (and, for the
// full lists, the node tables), which nothing changes until they are joined; they print
// nothing, and the page writer is the only one to touch report_file.
#include "report/month_outputs.h"

#include "base/settings.h"
#include "base/side_thread.h"
#include "report/csv_export.h"
#include "report/index_page.h"
#include "report/json_export.h"
#include "report/month_page.h"

void write_month_outputs(const month_summary& s) {
  export_failures json_failures;
  export_failures csv_failures;
  {
    side_thread json_writer((OutputFormats & output_json) != 0,
                            [&] { (void)write_month_json(s, json_failures); });
    side_thread csv_writer((OutputFormats & output_csv) != 0,
                           [&] { (void)write_month_csv(s, csv_failures); });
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
