// The robots and family sections: a title row, the column heads, one row per entry of
// the summary's ranked rows, every name from the log escaped.
#include "report/agent_tables.h"

#include <cstdio>
#include <cstring>

#include "base/settings.h"
#include "lang/catalogue.h"
#include "report/frame.h"

namespace {

// Writes the robots and families parts of the HTML report to report_file: menu links, one summary
// line and the ranked tables, from a month_summary that is read and left unchanged. Each table
// follows one sequence: title_row opens it, counts_heads starts the row of heads, counts_cells
// starts each data row, and table_end closes it. The two counts helpers leave their row open, so
// the caller adds its own cells and the closing tag. Ranks are just a running count from 1, so the
// order of the rows handed in decides them.
constexpr int name_buffer = 6 * robot_name_size + 1;

void head_cell(const char* color, const char* text) {
  std::fprintf(report_file, "<TH BGCOLOR=\"%s\" ALIGN=center><FONT SIZE=\"-1\">%s</FONT></TH>\n",
               color, text);
}

// The anchor is written as ready HTML ahead of the table, and the title goes out unescaped. The
// columns value must equal the cells in a data row, with hits counted as two.
void title_row(int columns, const char* anchor, const char* title) {
  std::fputs(anchor, report_file);
  write_table_start();
  write_spacer();
  std::fprintf(report_file, "<TR><TH BGCOLOR=\"%s\" ALIGN=CENTER COLSPAN=%d>%s</TH></TR>\n",
               "#C0C0C0", columns, title);
  write_spacer();
}

void table_end() {
  write_spacer();
  std::fprintf(report_file, "</TABLE>\n<P>\n");
}

// The heads of the rank, hits and pages columns, opening the row of heads.
void counts_heads() {
  std::fprintf(report_file, "<TR>");
  head_cell("#C0C0C0", "#");
  // Hits spans two columns because counts_cells writes the count and its percentage as separate
  // cells.
  std::fprintf(report_file, "<TH BGCOLOR=\"%s\" ALIGN=center COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH>\n",
               "#008040", msg_hits);
  head_cell("#00C0FF", msg_pages);
}

// A row's hits and their share of a total, and its pages.
void counts_cells(int rank, uint64_t hits, uint64_t total, uint64_t pages) {
  std::fprintf(report_file,
               "<TR>\n<TD ALIGN=center><FONT SIZE=\"-1\"><B>%d</B></FONT></TD>\n"
               "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n"
               "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n"
               "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n",
               rank, ull(hits), report_percent(static_cast<double>(hits), static_cast<double>(total)),
               ull(pages));
}

// A 14-digit stamp (yyyymmddhhmmss) as "dd/mm/yyyy hh:mm".
void stamp_text(const char (&stamp)[15], char (&out)[20]) {
  // The fixed offsets below are valid only for a full stamp; any other length gives an empty text.
  // For example, 20240305143059 becomes "05/03/2024 14:30", the seconds being dropped.
  if (std::strlen(stamp) != 14) {
    out[0] = '\0';
    return;
  }
  std::snprintf(out, sizeof out, "%.2s/%.2s/%.4s %.2s:%.2s", stamp + 6, stamp + 4, stamp, stamp + 8,
                stamp + 10);
}

// With visits (Visits yes), a column of the visits each family began.
void family_table(const char* anchor, const char* title, const char* column,
                  const std::vector<const family_row*>& rows, bool visits) {
  if (rows.empty()) return;
  // Shares are relative to the hits of the rows passed in, not to the whole month.
  uint64_t total = 0;
  for (const family_row* r : rows) total += r->hits;
  // Five columns are rank, hits (two), pages and name; visits makes six. The same flag must govern
  // the head and the cell in each row, or the columns shift.
  title_row(visits ? 6 : 5, anchor, title);
  counts_heads();
  if (visits) head_cell("#FFFF00", msg_family_visits);
  head_cell("#00E0FF", column);
  std::fprintf(report_file, "</TR>\n");
  write_spacer();
  int rank = 0;
  for (const family_row* r : rows) {
    counts_cells(++rank, r->hits, total, r->pages);
    if (visits)
      std::fprintf(report_file, "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n",
                   ull(r->visits));
    char escaped[6 * family_size + 1];
    html_escape(r->name, escaped, sizeof escaped);
    std::fprintf(report_file, "<TD ALIGN=left NOWRAP><FONT SIZE=\"-1\">%s</FONT></TD></TR>\n", escaped);
  }
  table_end();
}

}  // namespace

void write_agent_menu(const month_summary& s) {
  // Same conditions as write_robot_table, so the link appears only when its anchor is written.
  if (s.kinds.robots_apart && !s.kinds.robots.empty())
    std::fprintf(report_file, "<A HREF=\"#ROBOTS\">[%s]</A>\n", msg_menu_robots);
  if (s.kinds.browsers && !s.kinds.browser_families.empty())
    std::fprintf(report_file, "<A HREF=\"#BROWSERS\">[%s]</A>\n", msg_menu_browsers);
}

void write_robot_summary_line(const month_summary& s) {
  if (!s.kinds.robots_apart) return;
  const robot_totals& t = s.kinds.robot_sums;
  // A bare table row, so the caller must have a table open. Bytes are shown in units of 1024:
  // 2000000 prints as 1953.
  std::fprintf(report_file,
               "<TR><TD><FONT SIZE=\"-1\">%s</FONT></TD>\n"
               "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B> (%llu %s, %.0f %s, %llu %s)</FONT></TD></TR>\n",
               msg_robot_hits, ull(t.hits), ull(t.pages), msg_pages, t.bytes / 1024, msg_kbytes,
               ull(t.robots), msg_robots_counted);
}

void write_robot_table(const month_summary& s) {
  if (!s.kinds.robots_apart || s.kinds.robots.empty()) return;
  // The shares use the robots' overall hits rather than a sum of the listed rows, so they add up
  // to 100% only if the rows cover that total.
  const uint64_t total = s.kinds.robot_sums.hits;
  char title[160];
  std::snprintf(title, sizeof title, "%s (%llu)", msg_robots_title, ull(s.kinds.robot_sums.robots));
  // Eight columns: rank, hits (two), pages, kilobytes, last visit, kind and name.
  title_row(8, "<A NAME=\"ROBOTS\"></A>\n", title);
  counts_heads();
  head_cell("#FF0000", msg_kbytes);
  head_cell("#C0C0C0", msg_last_visit);
  head_cell("#C0C0C0", msg_robot_kind);
  head_cell("#00E0FF", msg_robot);
  std::fprintf(report_file, "</TR>\n");
  write_spacer();
  int rank = 0;
  for (const robot_row* r : s.kinds.robots) {
    counts_cells(++rank, r->hits, total, r->pages);
    char last[20];
    stamp_text(r->last, last);
    char name[name_buffer];
    html_escape(r->name, name, sizeof name);
    char kind[6 * robot_kind_size + 1];
    html_escape(r->kind, kind, sizeof kind);
    // Cells must keep the order of the heads above. A robot flagged ai shows the AI crawler label
    // in place of its own kind.
    std::fprintf(report_file,
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%.0f</B></FONT></TD>\n"
                 "<TD ALIGN=center NOWRAP><FONT SIZE=\"-1\">%s</FONT></TD>\n"
                 "<TD ALIGN=left NOWRAP><FONT SIZE=\"-1\">%s</FONT></TD>\n"
                 "<TD ALIGN=left NOWRAP><FONT SIZE=\"-1\">%s</FONT></TD></TR>\n",
                 r->bytes / 1024, last, r->ai ? msg_ai_crawler : kind, name);
  }
  table_end();
}

void write_family_tables(const month_summary& s) {
  if (!s.kinds.browsers) return;
  family_table("<A NAME=\"BROWSERS\"></A>\n", msg_browsers_title, msg_browser,
               s.kinds.browser_families, s.visits);
  family_table("<A NAME=\"SYSTEMS\"></A>\n", msg_systems_title, msg_system, s.kinds.system_families,
               s.visits);
}
