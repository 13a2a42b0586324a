// The monthly report page: stores the month in its history slot, has the daily and
// hourly charts drawn, then writes the page in one pass: menu, summary, daily and
// hourly tables, the top tables and the country section inside the page frame.
// Reads the statistics only (besides the history slot); never changes a counter.
#include "report/month_page.h"

#include <cstdint>
#include <cstdio>

#include "charts/charts.h"
#include "base/console.h"
#include "base/settings.h"
#include "lang/catalogue.h"
#include "lang/codes.h"
#include "stats/tallies.h"
#include "report/countries.h"
#include "report/frame.h"
#include "report/geoip.h"
#include "report/top_tables.h"
#include "stats/model.h"


namespace {


// Days the month's averages divide by: never below one, so a damaged clock
// (last_day before first_day) cannot divide by zero; counted in 64 bits, so restored
// day numbers far apart cannot overflow.
uint64_t month_days() {
  const int64_t days = static_cast<int64_t>(last_day) - first_day + 1;
  return days < 1 ? 1u : static_cast<uint64_t>(days);
}


void count_row(const char* label, uint64_t value) {
  std::fprintf(report_file,
               "<TR><TD><FONT SIZE=\"-1\">%s</FONT></TD>\n"
               "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD></TR>\n",
               label, ull(value));
}

// A table of the month's series opens with its title and the month, columns wide.
void table_title(int columns, const char* title) {
  write_table_start();
  write_spacer();
  std::fprintf(report_file, "<TR><TH BGCOLOR=\"%s\" COLSPAN=%d ALIGN=center>%s %s %d</TH></TR>\n",
               "#C0C0C0", columns, title, report_month_name(clock_month), clock_year);
  write_spacer();
}

}  // namespace

int write_month_page() {
  const char* month = report_month_name(clock_month);
  console_info("%s %s %d\n", msg_generating_report, month, clock_year);

  store_history_month();

  // The site selection and the country sums walk the whole site table: they run beside
  // the charts and the sections before theirs, in one walk when the sums follow the
  // domain rule (the sums by address gather and look up on a walk of their own). The
  // walks are joined when the page writer is left, whichever way.
  const bool one_walk = TopSites > 0 && TopCountries != 0 && !geoip_active();
  side_walk top_site_walk;
  side_walk country_walk;
  if (TopSites != 0) begin_top_sites(top_site_walk, one_walk);
  if (TopCountries != 0 && !one_walk) begin_country_sums(country_walk);

  const int yy = clock_year % 100;
  const char* extension = HTMLExtension ? HTMLExtension : "html";
  char page_name[512];
  char daily_name[64];
  char hourly_name[64];
  std::snprintf(page_name, sizeof page_name, "usage_%02d%02d.%s", clock_month, yy, extension);
  std::snprintf(daily_name, sizeof daily_name, "daily_usage_%02d%d.gif", clock_month, yy);
  std::snprintf(hourly_name, sizeof hourly_name, "hourly_usage_%02d%d.gif", clock_month, yy);

  char daily_title[256];
  std::snprintf(daily_title, sizeof daily_title, "%s %s %d", msg_daily_usage, month, clock_year);
  daily_chart(daily_name, daily_title, clock_month, clock_year, day_hits, day_files, day_sites,
              day_bytes);

  char hourly_title[256];
  std::snprintf(hourly_title, sizeof hourly_title, "%s %s %d", msg_hourly_usage, month, clock_year);
  if (HourlyGraph) hourly_chart(hourly_name, hourly_title, hour_hits, hour_files);

  page_output page(page_name);
  if (!page.ok()) return 1;  // reported by page_output

  char period[128];
  std::snprintf(period, sizeof period, "%s %d", month, clock_year);
  write_page_head(period);
  write_page_menu();
  write_month_summary();

  std::fprintf(report_file, "<A NAME=\"DAYSTATS\"></A>\n");
  std::fprintf(report_file, "<IMG SRC=\"%s\" ALT=\"%s\" HEIGHT=400 WIDTH=512><P>\n", daily_name,
               daily_title);
  write_daily_table();

  if (HourlyGraph) {
    std::fprintf(report_file, "<A NAME=\"HOURSTATS\"></A>\n");
    std::fprintf(report_file, "<IMG SRC=\"%s\" ALT=\"%s\" HEIGHT=256 WIDTH=512><P>\n", hourly_name,
                 hourly_title);
  }
  if (HourlyStats) write_hourly_table();

  if (TopSites != 0) write_top_sites(top_site_walk);
  if (TopURLs != 0) write_top_urls();
  if (TopReferrers != 0) write_top_refs();
  if (TopAgents != 0) write_top_agents();
  if (TopCountries != 0) write_top_countries(one_walk ? top_site_walk : country_walk);

  write_page_foot();
  return page.finish() ? 0 : 1;
}

void write_page_menu() {
  std::fprintf(report_file, "<SMALL>\n");
  std::fprintf(report_file, "<A HREF=\"#DAYSTATS\">[%s]</A>\n", msg_menu_daily);
  if (HourlyStats || HourlyGraph)
    std::fprintf(report_file, "<A HREF=\"#HOURSTATS\">[%s]</A>\n", msg_menu_hourly);
  if (TopSites != 0) std::fprintf(report_file, "<A HREF=\"#TOPSITES\">[%s]</A>\n", msg_menu_sites);
  if (TopURLs != 0) std::fprintf(report_file, "<A HREF=\"#TOPURLS\">[%s]</A>\n", msg_menu_urls);
  if (TopReferrers != 0 && total_refs != 0)
    std::fprintf(report_file, "<A HREF=\"#TOPREFS\">[%s]</A>\n", msg_menu_referrers);
  if (TopAgents != 0 && total_agents != 0)
    std::fprintf(report_file, "<A HREF=\"#TOPAGENTS\">[%s]</A>\n", msg_menu_agents);
  if (TopCountries != 0)
    std::fprintf(report_file, "<A HREF=\"#TOPCTRYS\">[%s]</A>\n", msg_menu_countries);
  std::fprintf(report_file, "</SMALL>\n<P>\n");
}

void write_month_summary() {
  const uint64_t ndays = month_days();

  write_table_start();
  write_spacer();
  std::fprintf(report_file, "<TR><TH COLSPAN=2 ALIGN=center BGCOLOR=\"%s\">%s %s %d</TH></TR>\n",
               "#C0C0C0", msg_monthly_stats, report_month_name(clock_month), clock_year);
  write_spacer();

  count_row(msg_total_hits, total_hits);
  count_row(msg_total_files, total_files);
  std::fprintf(report_file,
               "<TR><TD><FONT SIZE=\"-1\">%s</FONT></TD>\n"
               "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%.0f</B></FONT></TD></TR>\n",
               msg_total_kbytes, total_bytes / 1024);
  write_spacer();

  count_row(msg_unique_sites, total_sites);
  count_row(msg_unique_urls, total_urls);
  if (total_refs != 0) count_row(msg_unique_refs, total_refs);
  if (total_agents != 0) count_row(msg_unique_agents, total_agents);
  write_spacer();

  uint64_t max_day = 0;
  for (uint64_t hits : day_hits)
    if (hits > max_day) max_day = hits;
  count_row(msg_max_hits_day, max_day);
  count_row(msg_avg_hits_day, static_cast<uint64_t>(total_hits / ndays));
  count_row(msg_max_hits_hour, max_hour_hits);
  count_row(msg_avg_hits_hour,
            static_cast<uint64_t>(total_hits / (ndays * 24u)));
  write_spacer();

  std::fprintf(report_file,
               "<TR><TH COLSPAN=2 ALIGN=center BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n",
               "#C0C0C0", msg_hits_by_code);
  write_spacer();
  for (const response_entry& entry : response_table)
    if (entry.count != 0) count_row(entry.text, entry.count);

  write_spacer();
  std::fprintf(report_file, "</TABLE>\n");
  std::fprintf(report_file, "<P>\n");
}

void write_daily_table() {
  table_title(9, msg_daily_stats);
  std::fprintf(report_file,
               "<TR><TH ALIGN=center BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n",
               "#C0C0C0", msg_day, "#008040", msg_hits, "#0080FF", msg_files, "#FF8000", msg_sites,
               "#FF0000", msg_kbytes);
  write_spacer();

  // Rows run from the first day with hits (day 1 when there is none) to last_day.
  const int last = last_day > 31 ? 31 : last_day;
  int start = 1;
  for (int d = 1; d <= last; ++d) {
    if (day_hits[d - 1] != 0) {
      start = d;
      break;
    }
  }
  for (int d = start; d <= last; ++d) {
    const int i = d - 1;
    std::fprintf(report_file, "<TR><TD ALIGN=center><FONT SIZE=\"-1\"><B>%d</B></FONT></TD>\n", d);
    const uint64_t values[3] = {day_hits[i], day_files[i], day_sites[i]};
    const uint64_t totals[3] = {total_hits, total_files, total_sites};
    for (int k = 0; k < 3; ++k)
      std::fprintf(report_file,
                   "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n"
                   "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n",
                   ull(values[k]), report_percent(values[k], totals[k]));
    std::fprintf(report_file,
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%.0f</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD></TR>\n",
                 day_bytes[i] / 1024, report_percent(day_bytes[i], total_bytes));
  }

  write_spacer();
  std::fprintf(report_file, "</TABLE>\n");
  std::fprintf(report_file, "<P>\n");
}

void write_hourly_table() {
  const uint64_t ndays = month_days();

  if (!HourlyGraph) std::fprintf(report_file, "<A NAME=\"HOURSTATS\"></A>\n");
  table_title(10, msg_hourly_stats);
  std::fprintf(report_file,
               "<TR><TH ALIGN=center ROWSPAN=2 BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=3><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=3><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=3><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n",
               "#C0C0C0", msg_hour, "#008040", msg_hits, "#0080FF", msg_files, "#FF0000",
               msg_kbytes);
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
    const uint64_t values[2] = {hour_hits[h], hour_files[h]};
    const uint64_t totals[2] = {total_hits, total_files};
    for (int k = 0; k < 2; ++k)
      std::fprintf(report_file,
                   "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n"
                   "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n"
                   "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n",
                   ull(static_cast<uint64_t>(values[k] / ndays)), ull(values[k]),
                   report_percent(values[k], totals[k]));
    std::fprintf(report_file,
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%.0f</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%.0f</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD></TR>\n",
                 hour_bytes[h] / static_cast<double>(ndays) / 1024, hour_bytes[h] / 1024,
                 report_percent(hour_bytes[h], total_bytes));
  }

  write_spacer();
  std::fprintf(report_file, "</TABLE>\n<P>\n");
}
