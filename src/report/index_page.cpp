// The index page: the year chart of the history and a table of up to twelve months,
// newest first, each linked to its monthly page, with daily averages, monthly totals
// and a totals row. Reads the history slots only.
#include "report/index_page.h"

#include <cstdint>
#include <cstdio>

#include "charts/charts.h"
#include "base/console.h"
#include "base/settings.h"
#include "lang/catalogue.h"
#include "lang/codes.h"
#include "report/frame.h"
#include "stats/model.h"

namespace {



// The month held in the history that is latest in time; 0 when every slot is empty.
int newest_month() {
  int year = 0;
  int month = 0;
  for (int i = 0; i < 12; ++i) {
    if (history_year[i] > year) {
      year = history_year[i];
      month = history_month[i];
    } else if (history_year[i] == year && history_month[i] > month) {
      month = history_month[i];
    }
  }
  return month;
}

// Days of a history month; never below one, so a damaged slot cannot divide by zero,
// and counted in 64 bits, so day numbers far apart cannot overflow.
uint64_t history_days(int slot) {
  const int64_t days = static_cast<int64_t>(history_last_day[slot]) - history_first_day[slot] + 1;
  return days < 1 ? 1u : static_cast<uint64_t>(days);
}

const char* abbrev(int month) { return (month >= 1 && month <= 12) ? month_abbrev[month - 1] : ""; }

}  // namespace

int index_first_month() {
  const int newest = newest_month();
  return newest == 12 ? 1 : newest + 1;
}

int write_index_page() {
  console_info("%s\n", msg_generating_summary);

  const char* host = HostName ? HostName : "localhost";
  const char* extension = HTMLExtension ? HTMLExtension : "html";
  char title[256];
  std::snprintf(title, sizeof title, "%s %s", msg_usage_summary, host);

  const int newest = newest_month();
  year_chart("usage.gif", title, index_first_month(), history_hits, history_files, history_sites,
             history_kbytes);

  char page_name[512];
  std::snprintf(page_name, sizeof page_name, "index.%s", extension);
  page_output page(page_name);
  if (!page.ok()) return 1;  // reported by page_output

  write_page_head(msg_last_12_months);
  std::fprintf(report_file, "<IMG SRC=\"usage.gif\" ALT=\"%s\" HEIGHT=256 WIDTH=512><P>\n", title);

  write_table_start();
  write_spacer();
  std::fprintf(report_file, "<TR><TH COLSPAN=7 BGCOLOR=\"%s\" ALIGN=center>", "#C0C0C0");
  std::fprintf(report_file, "%s</TH></TR>\n", msg_summary_by_month);
  write_spacer();

  std::fprintf(report_file,
               "<TR><TH ALIGN=left ROWSPAN=2 BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH>\n",
               "#C0C0C0", msg_month);
  std::fprintf(report_file,
               "<TH ALIGN=center COLSPAN=2 BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH>\n",
               "#C0C0C0", msg_daily_avg);
  std::fprintf(report_file,
               "<TH ALIGN=center COLSPAN=4 BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n",
               "#C0C0C0", msg_monthly_totals);

  std::fprintf(report_file,
               "<TR><TH ALIGN=center BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH>\n", "#008040",
               msg_hits);
  const char* const middle[][2] = {
      {"#0080FF", msg_files}, {"#FF8000", msg_sites}, {"#FF0000", msg_kbytes}, {"#0080FF", msg_files}};
  for (const auto& column : middle)
    std::fprintf(report_file, "<TH ALIGN=center BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH>\n",
                 column[0], column[1]);
  std::fprintf(report_file,
               "<TH ALIGN=center BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n", "#008040",
               msg_hits);
  write_spacer();

  double sum_hits = 0;
  double sum_files = 0;
  double sum_kbytes = 0;
  int slot = newest;
  for (int step = 0; step < 12; ++step) {
    if (--slot < 0) slot = 11;
    if (history_month[slot] == 0 && history_files[slot] == 0) continue;
    const uint64_t days = history_days(slot);
    std::fprintf(report_file,
                 "<TR><TD><A HREF=\"usage_%02d%02d.%s\"><FONT SIZE=\"-1\">%s %d</FONT></A></TD>\n",
                 history_month[slot], history_year[slot] % 100, extension,
                 abbrev(history_month[slot]), history_year[slot]);
    std::fprintf(report_file, "<TD ALIGN=right><FONT SIZE=\"-1\">%llu</FONT></TD>\n",
                 ull(static_cast<uint64_t>(history_hits[slot] / days)));
    std::fprintf(report_file, "<TD ALIGN=right><FONT SIZE=\"-1\">%llu</FONT></TD>\n",
                 ull(static_cast<uint64_t>(history_files[slot] / days)));
    std::fprintf(report_file, "<TD ALIGN=right><FONT SIZE=\"-1\">%llu</FONT></TD>\n",
                 ull(history_sites[slot]));
    std::fprintf(report_file, "<TD ALIGN=right><FONT SIZE=\"-1\">%.0f</FONT></TD>\n",
                 history_kbytes[slot]);
    std::fprintf(report_file, "<TD ALIGN=right><FONT SIZE=\"-1\">%llu</FONT></TD>\n",
                 ull(history_files[slot]));
    std::fprintf(report_file, "<TD ALIGN=right><FONT SIZE=\"-1\">%llu</FONT></TD></TR>\n",
                 ull(history_hits[slot]));
    sum_hits += history_hits[slot];
    sum_files += history_files[slot];
    sum_kbytes += history_kbytes[slot];
  }

  write_spacer();
  std::fprintf(report_file,
               "<TR><TH BGCOLOR=\"%s\" COLSPAN=4 ALIGN=left><FONT SIZE=\"-1\">%s</FONT></TH>\n",
               "#C0C0C0", msg_totals);
  std::fprintf(report_file, "<TH BGCOLOR=\"%s\" ALIGN=right><FONT SIZE=\"-1\">%.0f</FONT></TH>\n",
               "#C0C0C0", sum_kbytes);
  std::fprintf(report_file, "<TH BGCOLOR=\"%s\" ALIGN=right><FONT SIZE=\"-1\">%.0f</FONT></TH>\n",
               "#C0C0C0", sum_files);
  std::fprintf(report_file,
               "<TH BGCOLOR=\"%s\" ALIGN=right><FONT SIZE=\"-1\">%.0f</FONT></TH></TR>\n", "#C0C0C0",
               sum_hits);
  write_spacer();
  std::fprintf(report_file, "</TABLE>\n");
  write_page_foot();
  return page.finish() ? 0 : 1;
}
