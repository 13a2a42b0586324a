// The country section of the monthly page: the pie chart of the leading countries
// and the table of the month summary's countries. Country names come from the
// edition's table and are written as they are.
#include "report/countries.h"

#include <cstdint>
#include <cstdio>

#include "charts/charts.h"
#include "lang/catalogue.h"
#include "report/frame.h"

namespace {

// Bounds both arrays handed to the pie chart as well as the loop that fills them. The initialiser
// of names spells out one "" per slice, so a larger value needs more of them, or the added slots
// would be null pointers.
constexpr int chart_slices = 10;

}  // namespace

void write_top_countries(const month_summary& s) {
  const ranked_list<country_entry>& top = s.top_countries;

  uint64_t counts[chart_slices] = {};
  const char* names[chart_slices] = {"", "", "", "", "", "", "", "", "", ""};
  // The list may be shorter or longer than the chart: with 3 countries slots 3 to 9 keep 0 and "",
  // with 30 only the first ten are charted while the table below prints all 30.
  for (int i = 0; i < top.count && i < chart_slices; ++i) {
    counts[i] = top.entries[i]->count;
    names[i] = top.entries[i]->text;
  }

  const char* month = report_month_name(s.month);
  char title[256];
  std::snprintf(title, sizeof title, "%s %s %d", msg_country_usage, month, s.year);
  char chart_name[64];
  // Only the month is padded, so March 2005 gives ctry_usage_035.gif. The IMG tag below reuses
  // this buffer, which keeps the link and the file in step.
  std::snprintf(chart_name, sizeof chart_name, "ctry_usage_%02d%d.gif", s.month,
                s.year % 100);
  country_pie_chart(chart_name, title, s.hits, counts, names);

  std::fprintf(report_file, "<A NAME=\"TOPCTRYS\"></A>\n");
  std::fprintf(report_file, "<IMG SRC=\"%s\" ALT=\"%s\" HEIGHT=300 WIDTH=512><P>\n", chart_name,
               title);

  write_table_start();
  write_spacer();
  // The span of 8 is one rank column, three measures of two columns each, and the country name.
  std::fprintf(report_file, "<TR><TH BGCOLOR=\"%s\" ALIGN=CENTER COLSPAN=8>%s %d %s %d %s</TH></TR>\n",
               "#C0C0C0", msg_top, top.count, msg_of, static_cast<int>(s.countries_with_hits),
               msg_total_countries);
  write_spacer();
  std::fprintf(report_file, "<TR><TH BGCOLOR=\"%s\" ALIGN=center><FONT SIZE=\"-1\">#</FONT></TH>\n",
               "#C0C0C0");
  const char* const measures[][2] = {
      {"#008040", msg_hits}, {"#0080FF", msg_files}, {"#FF0000", msg_kbytes}};
  for (const auto& measure : measures)
    std::fprintf(report_file,
                 "<TH BGCOLOR=\"%s\" ALIGN=center COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH>\n",
                 measure[0], measure[1]);
  std::fprintf(report_file, "<TH BGCOLOR=\"%s\" ALIGN=center><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n",
               "#00E0FF", msg_country);
  write_spacer();

  for (int i = 0; i < top.count; ++i) {
    const country_entry* entry = top.entries[i];
    std::fprintf(report_file, "<TR>");
    // Fills the first seven columns, rank and three value and share pairs; the name cell after it
    // closes the row.
    write_rank_cells(s, i + 1, entry->count, entry->files, entry->bytes);
    std::fprintf(report_file, "<TD ALIGN=left><FONT SIZE=\"-1\">%s</FONT></TD></TR>\n", entry->text);
  }

  write_spacer();
  std::fprintf(report_file, "</TABLE>\n<P>\n");
}
