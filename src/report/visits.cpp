// The visit sections of the monthly page. Entry pages are URLs from the log: written
// HTML-escaped, as plain text.
#include "report/visits.h"

#include <cstdint>
#include <cstdio>

#include "lang/catalogue.h"
#include "report/frame.h"

namespace {

constexpr size_t escape_buffer_size = 1024;  // a URL of 128 characters, each an entity

// The label goes out unescaped, so it must already be valid HTML. The row is complete in itself,
// but the two-column table around it must already be open.
void count_row(const char* label, uint64_t value) {
  std::fprintf(report_file,
               "<TR><TD><FONT SIZE=\"-1\">%s</FONT></TD>\n"
               "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD></TR>\n",
               label, ull(value));
}

// Writes two cells, the count and its share of total, and neither opens nor closes the row: the
// caller does both. The share has two decimals, so 12.5 is printed as 12.50%.
void count_cells(uint64_t value, uint64_t total) {
  std::fprintf(report_file,
               "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n"
               "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n",
               ull(value), report_percent(static_cast<double>(value), static_cast<double>(total)));
}

}  // namespace

// Starts no table and ends none: the rows belong inside a table that the caller has open.
void write_visit_rows(const month_summary& s) {
  count_row(msg_unique_visitors, s.visitors);
  count_row(msg_total_visits, s.visit_count);
  count_row(msg_total_pages, s.pages);
  write_spacer();
}

// Writes a whole section, from its anchor to the closing table tag. The days run from
// first_row_day to last_row_day inclusive; if the first is past the last, only the headings
// appear.
void write_daily_visits(const month_summary& s) {
  std::fprintf(report_file, "<A NAME=\"VISITS\"></A>\n");
  write_table_start();
  write_spacer();
  // The seven columns are one for the day and two for each of the three measures, matching the
  // cells count_cells writes below. Another measure would make it nine.
  std::fprintf(report_file, "<TR><TH BGCOLOR=\"%s\" COLSPAN=7 ALIGN=center>%s %s %d</TH></TR>\n",
               "#C0C0C0", msg_daily_visits, report_month_name(s.month), s.year);
  write_spacer();
  // The arguments alternate colour and label in the order of the cells, and that order must match
  // the count_cells calls of the day rows.
  std::fprintf(report_file,
               "<TR><TH ALIGN=center BGCOLOR=\"%s\"><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH ALIGN=center BGCOLOR=\"%s\" COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n",
               "#C0C0C0", msg_day, "#FF8000", msg_visitors, "#00C0C0", msg_visits, "#8000C0",
               msg_pages);
  write_spacer();
  // A day's visitors are a share of the month's distinct visitors: a visitor of
  // several days is in each of their rows.
  for (int d = s.first_row_day; d <= s.last_row_day; ++d) {
    // Days count from 1 and the arrays from 0, so day 1 reads element 0 and day 31 element 30.
    const int i = d - 1;
    std::fprintf(report_file, "<TR><TD ALIGN=center><FONT SIZE=\"-1\"><B>%d</B></FONT></TD>\n", d);
    count_cells(s.day_visitors[i], s.visitors);
    count_cells(s.day_visits[i], s.visit_count);
    count_cells(s.day_pages[i], s.pages);
    std::fprintf(report_file, "</TR>\n");
  }
  write_spacer();
  std::fprintf(report_file, "</TABLE>\n<P>\n");
}

// With no entry pages nothing is written, not even the anchor, so the ENTRYPAGES target exists
// only when the table does.
void write_top_entry_pages(const month_summary& s) {
  const int filled = s.top_entry_pages.count;
  if (filled == 0) return;
  std::fprintf(report_file, "<A NAME=\"ENTRYPAGES\"></A>\n");
  write_table_start();
  write_spacer();
  std::fprintf(report_file,
               "<TR><TH BGCOLOR=\"%s\" ALIGN=CENTER COLSPAN=4>%s %d %s %llu %s</TH></TR>\n",
               "#C0C0C0", msg_top, filled, msg_of, ull(s.entry_pages), msg_total_entry_pages);
  write_spacer();
  std::fprintf(report_file,
               "<TR><TH BGCOLOR=\"%s\" ALIGN=center><FONT SIZE=\"-1\">#</FONT></TH>\n"
               "<TH BGCOLOR=\"%s\" ALIGN=center COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH BGCOLOR=\"%s\" ALIGN=center><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n",
               "#C0C0C0", "#00C0C0", msg_visits, "#00E0FF", msg_entry_page);
  write_spacer();
  for (int j = 0; j < filled; ++j) {
    const unode* node = s.top_entry_pages.entries[j];
    char escaped[escape_buffer_size];
    std::fprintf(report_file, "<TR>\n<TD ALIGN=center><FONT SIZE=\"-1\"><B>%d</B></FONT></TD>\n",
                 j + 1);
    // The share is of all the month's visits, not of those listed, so the column can add up to
    // less than 100%.
    count_cells(node->count, s.visit_count);
    // The name comes from the log, so only its escaped form may reach the page.
    std::fprintf(report_file, "<TD ALIGN=left><FONT SIZE=\"-1\">%s</FONT></TD></TR>\n",
                 html_escape(node->name, escaped, sizeof escaped));
  }
  write_spacer();
  std::fprintf(report_file, "</TABLE>\n<P>\n");
}
