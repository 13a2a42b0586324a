// The missing and failing pages of the monthly page. URLs and referrers come from the
// log: written HTML-escaped, as plain text (a link to a missing page leads nowhere, and
// a referrer's scheme is not checked here).
#include "report/missing.h"

#include <cstdint>
#include <cstdio>

#include "lang/catalogue.h"
#include "report/frame.h"

namespace {

constexpr size_t escape_buffer_size = 2048;  // a referrer of 256 characters, each an entity

// A ranked section: rank, hits with their share of total, the name.
template <typename Node>
void ranked_section(const char* anchor, const ranked_list<Node>& list, uint64_t distinct,
                    const char* heading, uint64_t total, const char* name_column) {
  if (list.count == 0) return;
  std::fprintf(report_file, "<A NAME=\"%s\"></A>\n", anchor);
  write_table_start();
  write_spacer();
  std::fprintf(report_file,
               "<TR><TH BGCOLOR=\"%s\" ALIGN=CENTER COLSPAN=4>%s %d %s %llu %s</TH></TR>\n",
               "#C0C0C0", msg_top, list.count, msg_of, ull(distinct), heading);
  write_spacer();
  std::fprintf(report_file,
               "<TR><TH BGCOLOR=\"%s\" ALIGN=center><FONT SIZE=\"-1\">#</FONT></TH>\n"
               "<TH BGCOLOR=\"%s\" ALIGN=center COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH>\n"
               "<TH BGCOLOR=\"%s\" ALIGN=center><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n",
               "#C0C0C0", "#008040", msg_hits, "#00E0FF", name_column);
  write_spacer();
  for (int j = 0; j < list.count; ++j) {
    const Node* node = list.entries[j];
    char escaped[escape_buffer_size];
    std::fprintf(report_file,
                 "<TR>\n<TD ALIGN=center><FONT SIZE=\"-1\"><B>%d</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n"
                 "<TD ALIGN=left><FONT SIZE=\"-1\">%s</FONT></TD></TR>\n",
                 j + 1, ull(node->count),
                 report_percent(static_cast<double>(node->count), static_cast<double>(total)),
                 html_escape(node->name, escaped, sizeof escaped));
  }
  write_spacer();
  std::fprintf(report_file, "</TABLE>\n<P>\n");
}

}  // namespace

void write_missing_pages(const month_summary& s) {
  ranked_section("MISSING", s.top_missing, s.missing, msg_total_missing, s.missing_hits, msg_url);
  ranked_section("MISSINGREFS", s.top_missing_refs, s.missing_refs, msg_total_missing_refs,
                 s.missing_hits, msg_referrer);
  ranked_section("FAILING", s.top_failing, s.failing, msg_total_failing, s.failing_hits, msg_url);
}
