// The monthly report page, a view of the month summary: has the daily and hourly
// charts drawn, then writes the page in one pass: menu, summary, daily and hourly
// tables, the top tables and the country section inside the page frame.
#include "report/month_page.h"

#include <cstdint>
#include <cstdio>

#include "charts/charts.h"
#include "base/console.h"
#include "base/settings.h"
#include "lang/catalogue.h"
#include "lang/codes.h"
#include "report/agent_tables.h"
#include "report/countries.h"
#include "report/frame.h"
#include "report/top_tables.h"
#include "report/missing.h"
#include "report/visits.h"


namespace {


// Prints the monthly HTML page as a run of sections, each reading the finished summary and
// appending to the shared report_file stream. write_month_page drives it: charts first, then the
// page file, then head, menu, sections and foot. So the section writers here need that file open
// and must be called in page order. The menu links to anchors that the sections write further
// down, which ties its conditions to theirs. Most tables here share one shape: table start, title
// row, column headings, rows, then a closing tag written by the same function that filled the
// table.
void count_row(const char* label, uint64_t value) {
  std::fprintf(report_file,
               "<TR><TD><FONT SIZE=\"-1\">%s</FONT></TD>\n"
               "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD></TR>\n",
               label, ull(value));
}

// A table of the month's series opens with its title and the month, columns wide.
void table_title(const month_summary& s, int columns, const char* title) {
  // Leaves the table open after the title, so the caller must add its column headings and rows and
  // write the closing TABLE tag itself.
  write_table_start();
  write_spacer();
  std::fprintf(report_file, "<TR><TH BGCOLOR=\"%s\" COLSPAN=%d ALIGN=center>%s %s %d</TH></TR>\n",
               "#C0C0C0", columns, title, report_month_name(s.month), s.year);
  write_spacer();
}

}  // namespace

// Returns 1 when the page cannot be opened or finished, otherwise 0. The charts are drawn before
// the page is opened, so they may exist even when 1 is returned, and nothing they return is looked
// at here.
int write_month_page(const month_summary& s) {
  const char* month = report_month_name(s.month);
  console_info("%s %s %d\n", msg_generating_report, month, s.year);

  const int yy = s.year % 100;
  // Without an HTMLExtension setting the page ends in html.
  const char* extension = HTMLExtension ? HTMLExtension : "html";
  char page_name[512];
  char daily_name[64];
  char hourly_name[64];
  // The page name pads the two-digit year and the chart names do not: March 2005 gives
  // usage_0305.html but daily_usage_035.gif and hourly_usage_035.gif. The IMG tags below reuse the
  // same buffers, so a link cannot drift from the file name handed to the chart.
  std::snprintf(page_name, sizeof page_name, "usage_%02d%02d.%s", s.month, yy, extension);
  std::snprintf(daily_name, sizeof daily_name, "daily_usage_%02d%d.gif", s.month, yy);
  std::snprintf(hourly_name, sizeof hourly_name, "hourly_usage_%02d%d.gif", s.month, yy);

  // Serves twice, as the chart's title and as the ALT text of its image on the page.
  char daily_title[256];
  std::snprintf(daily_title, sizeof daily_title, "%s %s %d", msg_daily_usage, month, s.year);
  daily_chart(daily_name, daily_title, s.month, s.year, s.day_hits, s.day_files, s.day_sites,
              s.day_bytes);

  char hourly_title[256];
  std::snprintf(hourly_title, sizeof hourly_title, "%s %s %d", msg_hourly_usage, month, s.year);
  // Drawn under the same setting that guards the IMG tag below, so the page does not point to a
  // chart this run skipped.
  if (HourlyGraph) hourly_chart(hourly_name, hourly_title, s.hour_hits, s.hour_files);

  page_output page(page_name);
  // Leaves before the first section prints, since from here on everything writes to report_file.
  if (!page.ok()) return 1;  // reported by page_output

  char period[128];
  std::snprintf(period, sizeof period, "%s %d", month, s.year);
  write_page_head(period);
  write_page_menu(s);
  write_month_summary(s);

  std::fprintf(report_file, "<A NAME=\"DAYSTATS\"></A>\n");
  std::fprintf(report_file, "<IMG SRC=\"%s\" ALT=\"%s\" HEIGHT=400 WIDTH=512><P>\n", daily_name,
               daily_title);
  write_daily_table(s);

  // With the graph on, the HOURSTATS anchor sits above the image; with it off, write_hourly_table
  // writes the anchor instead. That way the page gets it once, whichever of the two settings is
  // on.
  if (HourlyGraph) {
    std::fprintf(report_file, "<A NAME=\"HOURSTATS\"></A>\n");
    std::fprintf(report_file, "<IMG SRC=\"%s\" ALT=\"%s\" HEIGHT=256 WIDTH=512><P>\n", hourly_name,
                 hourly_title);
  }
  if (HourlyStats) write_hourly_table(s);
  if (s.visits) write_daily_visits(s);

  if (TopSites != 0) write_top_sites(s);
  if (TopURLs != 0) write_top_urls(s);
  if (s.visits) write_top_entry_pages(s);
  if (s.missing_pages) write_missing_pages(s);
  if (TopReferrers != 0) write_top_refs(s);
  if (s.referring_sites) write_top_refsites(s);
  if (TopAgents != 0) write_top_agents(s);
  if (TopCountries != 0) write_top_countries(s);
  write_robot_table(s);
  write_family_tables(s);

  write_page_foot();
  // The foot has to be written before finish, whose result decides the return value.
  return page.finish() ? 0 : 1;
}

// Each link should appear only when its anchor will be on the page, so a changed condition in
// write_month_page or in a section needs the same change here.
void write_page_menu(const month_summary& s) {
  std::fprintf(report_file, "<SMALL>\n");
  std::fprintf(report_file, "<A HREF=\"#DAYSTATS\">[%s]</A>\n", msg_menu_daily);
  // Either setting is enough, because the graph and the table share one anchor.
  if (HourlyStats || HourlyGraph)
    std::fprintf(report_file, "<A HREF=\"#HOURSTATS\">[%s]</A>\n", msg_menu_hourly);
  if (s.visits) std::fprintf(report_file, "<A HREF=\"#VISITS\">[%s]</A>\n", msg_menu_visits);
  if (TopSites != 0) std::fprintf(report_file, "<A HREF=\"#TOPSITES\">[%s]</A>\n", msg_menu_sites);
  if (TopURLs != 0) std::fprintf(report_file, "<A HREF=\"#TOPURLS\">[%s]</A>\n", msg_menu_urls);
  if (s.top_entry_pages.count != 0)
    std::fprintf(report_file, "<A HREF=\"#ENTRYPAGES\">[%s]</A>\n", msg_menu_entry_pages);
  // Tests the list's count because ranked_section writes neither anchor nor table for an empty
  // list. The referrers of missing pages have an anchor of their own but no link here.
  if (s.top_missing.count != 0)
    std::fprintf(report_file, "<A HREF=\"#MISSING\">[%s]</A>\n", msg_menu_missing);
  if (s.top_failing.count != 0)
    std::fprintf(report_file, "<A HREF=\"#FAILING\">[%s]</A>\n", msg_menu_failing);
  // Asks for more than the section call does: a month without referrers gets no link, even with
  // TopReferrers set. Agents follow the same rule.
  if (TopReferrers != 0 && s.refs != 0)
    std::fprintf(report_file, "<A HREF=\"#TOPREFS\">[%s]</A>\n", msg_menu_referrers);
  if (s.top_refsites.count != 0)
    std::fprintf(report_file, "<A HREF=\"#TOPREFSITES\">[%s]</A>\n", msg_menu_refsites);
  if (TopAgents != 0 && s.agents != 0)
    std::fprintf(report_file, "<A HREF=\"#TOPAGENTS\">[%s]</A>\n", msg_menu_agents);
  if (TopCountries != 0)
    std::fprintf(report_file, "<A HREF=\"#TOPCTRYS\">[%s]</A>\n", msg_menu_countries);
  write_agent_menu(s);
  std::fprintf(report_file, "</SMALL>\n<P>\n");
}

void write_month_summary(const month_summary& s) {
  write_table_start();
  write_spacer();
  std::fprintf(report_file, "<TR><TH COLSPAN=2 ALIGN=center BGCOLOR=\"%s\">%s %s %d</TH></TR>\n",
               "#C0C0C0", msg_monthly_stats, report_month_name(s.month), s.year);
  write_spacer();

  count_row(msg_total_hits, s.hits);
  count_row(msg_total_files, s.files);
  // Written out by hand because count_row takes whole numbers and the byte sum is a double. The
  // value is rounded to whole kilobytes on printing: 1600 bytes are 1.5625 and show as 2.
  std::fprintf(report_file,
               "<TR><TD><FONT SIZE=\"-1\">%s</FONT></TD>\n"
               "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%.0f</B></FONT></TD></TR>\n",
               msg_total_kbytes, s.bytes / 1024);
  write_spacer();

  count_row(msg_unique_sites, s.sites);
  count_row(msg_unique_urls, s.urls);
  // Referrers and agents drop their row when the month has none, while sites and URLs show a zero.
  if (s.refs != 0) count_row(msg_unique_refs, s.refs);
  if (s.agents != 0) count_row(msg_unique_agents, s.agents);
  write_robot_summary_line(s);
  write_spacer();
  if (s.visits) write_visit_rows(s);

  count_row(msg_max_hits_day, s.max_day_hits);
  count_row(msg_avg_hits_day, s.avg_day_hits);
  count_row(msg_max_hits_hour, s.max_hour_hits);
  count_row(msg_avg_hits_hour, s.avg_hour_hits);
  write_spacer();

  std::fprintf(report_file,
               "<TR><TH COLSPAN=2 ALIGN=center BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n",
               "#C0C0C0", msg_hits_by_code);
  write_spacer();
  // Only responses that occurred get a row, in the order of the response table, as in the JSON
  // export.
  for (int i = 0; i < response_count; ++i)
    if (s.responses[i].count != 0) count_row(s.responses[i].text, s.responses[i].count);

  write_spacer();
  std::fprintf(report_file, "</TABLE>\n");
  std::fprintf(report_file, "<P>\n");
}

void write_daily_table(const month_summary& s) {
  // Nine columns: the day, then a value and a percentage for each of hits, files, sites and
  // kbytes.
  table_title(s, 9, msg_daily_stats);
  std::fprintf(report_file,
               "<TR><TH ALIGN=center BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n",
               "#C0C0C0", msg_day, "#008040", msg_hits, "#0080FF", msg_files, "#FF8000", msg_sites,
               "#FF0000", msg_kbytes);
  write_spacer();

  // Both ends are included, and days count from 1 while the arrays count from 0, so day 1 reads
  // element 0.
  for (int d = s.first_row_day; d <= s.last_row_day; ++d) {
    const int i = d - 1;
    std::fprintf(report_file, "<TR><TD ALIGN=center><FONT SIZE=\"-1\"><B>%d</B></FONT></TD>\n", d);
    const uint64_t values[3] = {s.day_hits[i], s.day_files[i], s.day_sites[i]};
    // Kept in the same order as values and the headings, since the loop pairs them by index. The
    // sites share is taken of the month's distinct sites, so that column need not add up to 100.
    const uint64_t totals[3] = {s.hits, s.files, s.sites};
    for (int k = 0; k < 3; ++k)
      std::fprintf(report_file,
                   "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n"
                   "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n",
                   ull(values[k]),
                   report_percent(static_cast<double>(values[k]), static_cast<double>(totals[k])));
    // The percentage comes from the raw bytes, not the rounded kilobytes, and this last pair of
    // cells closes the row.
    std::fprintf(report_file,
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%.0f</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD></TR>\n",
                 s.day_bytes[i] / 1024, report_percent(s.day_bytes[i], s.bytes));
  }

  write_spacer();
  std::fprintf(report_file, "</TABLE>\n");
  std::fprintf(report_file, "<P>\n");
}

void write_hourly_table(const month_summary& s) {
  const uint64_t ndays = s.days;

  if (!HourlyGraph) std::fprintf(report_file, "<A NAME=\"HOURSTATS\"></A>\n");
  // Ten columns: the hour, then average, total and percentage for each of hits, files and kbytes.
  table_title(s, 10, msg_hourly_stats);
  // The hour heading spans two rows, so the second heading row starts directly under hits. There
  // each group of three splits into one column for the average and two for the total with its
  // percentage.
  std::fprintf(report_file,
               "<TR><TH ALIGN=center ROWSPAN=2 BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=3><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=3><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=3><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n",
               "#C0C0C0", msg_hour, "#008040", msg_hits, "#0080FF", msg_files, "#FF0000",
               msg_kbytes);
  // This second heading row is opened here and closed by the third call below.
  std::fprintf(report_file,
               "<TR><TH ALIGN=center BGCOLOR=\"%s\"><FONT SIZE=\"-2\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=2><FONT SIZE=\"-2\">%s</FONT></TH>\n",
               "#008040", msg_avg, "#008040", msg_total);
  std::fprintf(report_file,
               "<TH ALIGN=center BGCOLOR=\"%s\"><FONT SIZE=\"-2\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=2><FONT SIZE=\"-2\">%s</FONT></TH>\n",
               "#0080FF", msg_avg, "#0080FF", msg_total);
  std::fprintf(report_file,
               "<TH ALIGN=center BGCOLOR=\"%s\"><FONT SIZE=\"-2\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=2><FONT SIZE=\"-2\">%s</FONT></TH></TR>\n",
               "#FF0000", msg_avg, "#FF0000", msg_total);
  write_spacer();

  for (int h = 0; h < 24; ++h) {
    std::fprintf(report_file, "<TR><TD ALIGN=center><FONT SIZE=\"-1\"><B>%d</B></FONT></TD>\n", h);
    const uint64_t values[2] = {s.hour_hits[h], s.hour_files[h]};
    const uint64_t totals[2] = {s.hits, s.files};
    // The daily average is an integer division and drops the fraction: 100 hits in an hour over 31
    // days show as 3.
    for (int k = 0; k < 2; ++k)
      std::fprintf(report_file,
                   "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n"
                   "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n"
                   "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n",
                   ull(values[k] / ndays), ull(values[k]),
                   report_percent(static_cast<double>(values[k]), static_cast<double>(totals[k])));
    // Here the average is a floating-point division, rounded only on printing: 1536000 bytes over
    // 30 days give an average of 50 and a total of 1500 kilobytes.
    std::fprintf(report_file,
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%.0f</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%.0f</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD></TR>\n",
                 s.hour_bytes[h] / static_cast<double>(ndays) / 1024, s.hour_bytes[h] / 1024,
                 report_percent(s.hour_bytes[h], s.bytes));
  }

  write_spacer();
  std::fprintf(report_file, "</TABLE>\n<P>\n");
}
