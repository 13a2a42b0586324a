// The index page: the year chart of the history and a table of up to twelve months,
// newest first, each linked to its monthly page, with daily averages, monthly totals
// and a totals row: a view of the year summary.
#include "report/index_page.h"

#include <cstdint>
#include <cstdio>

#include "charts/charts.h"
#include "base/console.h"
#include "base/settings.h"
#include "lang/catalogue.h"
#include "lang/codes.h"
#include "report/frame.h"

namespace {

// A month outside 1 to 12 gives an empty label instead of an index outside month_abbrev; month 1
// reads element 0.
const char* abbrev(int month) { return (month >= 1 && month <= 12) ? month_abbrev[month - 1] : ""; }

}  // namespace

// Returns 0 only when the finished page has replaced the old one, and 1 when it could not be
// opened or committed. The chart is made before the page is opened, so a page that fails to open
// does not stop it.
int write_index_page(const year_summary& y) {
  console_info("%s\n", msg_generating_summary);

  const char* host = HostName ? HostName : "localhost";
  const char* extension = HTMLExtension ? HTMLExtension : "html";
  char title[256];
  std::snprintf(title, sizeof title, "%s %s", msg_usage_summary, host);

  // The file name is repeated in the IMG tag below, and the two must stay equal.
  year_chart("usage.gif", title, y.first_month, y.slot_hits, y.slot_files, y.slot_sites,
             y.slot_kbytes);

  char page_name[512];
  std::snprintf(page_name, sizeof page_name, "index.%s", extension);
  // Sets report_file, which every write below goes to, so nothing of the page may be written
  // before this line.
  page_output page(page_name);
  if (!page.ok()) return 1;  // reported by page_output

  write_page_head(msg_last_12_months);
  std::fprintf(report_file, "<IMG SRC=\"usage.gif\" ALT=\"%s\" HEIGHT=256 WIDTH=512><P>\n", title);

  write_table_start();
  write_spacer();
  std::fprintf(report_file, "<TR><TH COLSPAN=7 BGCOLOR=\"%s\" ALIGN=center>", "#C0C0C0");
  std::fprintf(report_file, "%s</TH></TR>\n", msg_summary_by_month);
  write_spacer();

  // The heading takes two rows. The month cell spans both; beside it stand 2 columns of daily
  // averages and 4 of monthly totals, which makes the 7 columns of the title row.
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
  // The cells between the two hits columns. The first files cell still belongs to the averages,
  // the other three to the totals, so the data cells of each row must keep this order: hits,
  // files, sites, kilobytes, files, hits.
  const char* const middle[][2] = {
      {"#0080FF", msg_files}, {"#FF8000", msg_sites}, {"#FF0000", msg_kbytes}, {"#0080FF", msg_files}};
  for (const auto& column : middle)
    std::fprintf(report_file, "<TH ALIGN=center BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH>\n",
                 column[0], column[1]);
  std::fprintf(report_file,
               "<TH ALIGN=center BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n", "#008040",
               msg_hits);
  write_spacer();

  for (int i = 0; i < y.row_count; ++i) {
    const year_row& row = y.rows[i];
    // The link has to match the name of the monthly page: March 2005 with the default extension
    // gives usage_0305.html.
    std::fprintf(report_file,
                 "<TR><TD><A HREF=\"usage_%02d%02d.%s\"><FONT SIZE=\"-1\">%s %d</FONT></A></TD>\n",
                 row.month, row.year % 100, extension, abbrev(row.month), row.year);
    std::fprintf(report_file, "<TD ALIGN=right><FONT SIZE=\"-1\">%llu</FONT></TD>\n",
                 ull(row.avg_hits));
    std::fprintf(report_file, "<TD ALIGN=right><FONT SIZE=\"-1\">%llu</FONT></TD>\n",
                 ull(row.avg_files));
    std::fprintf(report_file, "<TD ALIGN=right><FONT SIZE=\"-1\">%llu</FONT></TD>\n", ull(row.sites));
    std::fprintf(report_file, "<TD ALIGN=right><FONT SIZE=\"-1\">%.0f</FONT></TD>\n", row.kbytes);
    std::fprintf(report_file, "<TD ALIGN=right><FONT SIZE=\"-1\">%llu</FONT></TD>\n", ull(row.files));
    std::fprintf(report_file, "<TD ALIGN=right><FONT SIZE=\"-1\">%llu</FONT></TD></TR>\n",
                 ull(row.hits));
  }

  write_spacer();
  // The label covers the month, both averages and the sites, none of which gets a sum here. With
  // its 4 columns, the three sums that follow fall under kilobytes, files and hits.
  std::fprintf(report_file,
               "<TR><TH BGCOLOR=\"%s\" COLSPAN=4 ALIGN=left><FONT SIZE=\"-1\">%s</FONT></TH>\n",
               "#C0C0C0", msg_totals);
  // The sums are floating point, unlike the integer counts of the rows, hence %.0f for files and
  // hits too.
  std::fprintf(report_file, "<TH BGCOLOR=\"%s\" ALIGN=right><FONT SIZE=\"-1\">%.0f</FONT></TH>\n",
               "#C0C0C0", y.sum_kbytes);
  std::fprintf(report_file, "<TH BGCOLOR=\"%s\" ALIGN=right><FONT SIZE=\"-1\">%.0f</FONT></TH>\n",
               "#C0C0C0", y.sum_files);
  std::fprintf(report_file,
               "<TH BGCOLOR=\"%s\" ALIGN=right><FONT SIZE=\"-1\">%.0f</FONT></TH></TR>\n", "#C0C0C0",
               y.sum_hits);
  write_spacer();
  std::fprintf(report_file, "</TABLE>\n");
  write_page_foot();
  // Committing here rather than in the destructor lets a failure reach the caller. It has to
  // follow the page foot, because it also clears report_file.
  return page.finish() ? 0 : 1;
}
