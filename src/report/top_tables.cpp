// The top tables of the monthly page: sites, URLs, referrers and user agents, each the
// ranked list of the month summary written as a numbered table.
// Every name is written HTML-escaped, group names too (a restored state file may hold
// any text). A name becomes a link only when it is an http or https address or a URL
// path of this server; any other referrer (javascript:, data:, ...) is plain text.
#include "report/top_tables.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/settings.h"
#include "lang/catalogue.h"
#include "report/frame.h"
#include "stats/tables.h"

namespace {

// Room for the longest name (a referrer of 256 characters) with every character
// written as the longest entity.
constexpr size_t escape_buffer_size = 2048;


int shown_count(int filled, uint64_t total) {
  return static_cast<uint64_t>(filled) > total ? static_cast<int>(total) : filled;
}


// Anchor, table start, heading and column heads of a section.
void section_head(const char* anchor, int columns, int shown, uint64_t total,
                  const char* heading, const char* const measures[][2], int measure_count,
                  const char* name_column) {
  std::fputs(anchor, report_file);
  write_table_start();
  write_spacer();
  std::fprintf(report_file, "<TR><TH BGCOLOR=\"%s\" ALIGN=CENTER COLSPAN=%d>%s %d %s %llu %s</TH></TR>\n",
               "#C0C0C0", columns, msg_top, shown, msg_of, ull(total), heading);
  write_spacer();
  std::fprintf(report_file, "<TR><TH BGCOLOR=\"%s\" ALIGN=center><FONT SIZE=\"-1\">#</FONT></TH>\n",
               "#C0C0C0");
  for (int k = 0; k < measure_count; ++k)
    std::fprintf(report_file,
                 "<TH BGCOLOR=\"%s\" ALIGN=center COLSPAN=2><FONT SIZE=\"-1\">%s</FONT></TH>\n",
                 measures[k][0], measures[k][1]);
  std::fprintf(report_file, "<TH BGCOLOR=\"%s\" ALIGN=center><FONT SIZE=\"-1\">%s</FONT></TH></TR>\n",
               "#00E0FF", name_column);
  write_spacer();
}

void section_end() {
  write_spacer();
  std::fprintf(report_file, "</TABLE>\n<P>\n");
}

void row_start(int flag) {
  if (GroupShading && flag == flag_group)
    std::fprintf(report_file, "<TR BGCOLOR=\"%s\">\n", "#D0D0E0");
  else
    std::fprintf(report_file, "<TR>\n");
}

// true for an address whose scheme is http or https, in any case.
bool is_web_address(const char* name) {
  auto starts = [name](const char* scheme) {
    size_t i = 0;
    for (; scheme[i] != '\0'; ++i) {
      char c = name[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c != scheme[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

// A group's name, escaped and (with GroupHighlight) in bold.
void write_group_name(const char* name) {
  char escaped[escape_buffer_size];
  html_escape(name, escaped, sizeof escaped);
  if (GroupHighlight)
    std::fprintf(report_file, "<STRONG>%s</STRONG>", escaped);
  else
    std::fprintf(report_file, "%s", escaped);
}

// Name cell of sites, user agents and grouped URLs: plain text, groups in bold.
void plain_name_cell(const char* name, int flag) {
  if (flag == flag_group) {
    write_group_name(name);
    std::fprintf(report_file, "</FONT></TD></TR>\n");
    return;
  }
  char escaped[escape_buffer_size];
  std::fprintf(report_file, "%s</FONT></TD></TR>\n", html_escape(name, escaped, sizeof escaped));
}

const char* const hits_only[][2] = {{"#008040", msg_hits}};

}  // namespace

void write_top_sites(const month_summary& s) {
  const int filled = s.top_sites.count;
  if (filled == 0) return;

  const char* const measures[][2] = {
      {"#008040", msg_hits}, {"#0080FF", msg_files}, {"#FF0000", msg_kbytes}};
  section_head("<A NAME=\"TOPSITES\"></A>\n",
               8,
               shown_count(filled, s.sites), s.sites, msg_total_sites, measures, 3,
               msg_hostname_column);
  for (int j = 0; j < filled; ++j) {
    const hnode* node = s.top_sites.entries[j];
    row_start(node->flag);
    write_rank_cells(s, j + 1, node->count, node->files, node->bytes);
    std::fprintf(report_file, "<TD ALIGN=left><FONT SIZE=\"-1\">");
    plain_name_cell(node->name, node->flag);
  }
  section_end();
}

void write_top_urls(const month_summary& s) {
  const int filled = s.top_urls.count;
  if (filled == 0) return;

  const char* const measures[][2] = {{"#008040", msg_hits}, {"#FF0000", msg_kbytes}};
  section_head("<A NAME=\"TOPURLS\"></A>\n",
               6,
               shown_count(filled, s.urls), s.urls, msg_total_urls, measures, 2, msg_url);
  const char* host = HostName ? HostName : "localhost";
  for (int j = 0; j < filled; ++j) {
    const unode* node = s.top_urls.entries[j];
    row_start(node->flag);
    std::fprintf(report_file,
                 "<TD ALIGN=center><FONT SIZE=\"-1\"><B>%d</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%.0f</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n"
                 "<TD ALIGN=left><FONT SIZE=\"-1\">",
                 j + 1, ull(node->count), report_percent(node->count, s.hits), node->bytes / 1024,
                 report_percent(node->bytes, s.bytes));
    if (node->flag == flag_group) {
      plain_name_cell(node->name, node->flag);
      continue;
    }
    char escaped[escape_buffer_size];
    html_escape(node->name, escaped, sizeof escaped);
    // A name holding "://" is linked as it stands when it is a web address or a path
    // of this server; other schemes are shown as text.
    if (std::strstr(node->name, "://") && !is_web_address(node->name) && node->name[0] != '/')
      std::fprintf(report_file, "%s</FONT></TD></TR>\n", escaped);
    else if (std::strstr(node->name, "://"))
      std::fprintf(report_file, "<A HREF=\"%s\">%s</A></FONT></TD></TR>\n", escaped, escaped);
    else if (UseHTTPS)
      std::fprintf(report_file, "<A HREF=\"https://%s%s\">%s</A></FONT></TD></TR>\n", host, escaped,
                   escaped);
    else
      std::fprintf(report_file, "<A HREF=\"http://%s%s\">%s</A></FONT></TD></TR>\n", host, escaped,
                   escaped);
  }
  section_end();
}

// The first cells of a row of the referrer and agent tables: rank, hits and their
// share, then the opening of the name cell.
static void hits_row_start(const month_summary& s, int rank, int flag, uint64_t count) {
  row_start(flag);
  std::fprintf(report_file,
               "<TD ALIGN=center><FONT SIZE=\"-1\"><B>%d</B></FONT></TD>\n"
               "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n"
               "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n"
               "<TD ALIGN=left><FONT SIZE=\"-1\">",
               rank, ull(count), report_percent(static_cast<double>(count), s.hits));
}

void write_top_refs(const month_summary& s) {
  if (s.refs == 0) return;
  const int filled = s.top_refs.count;
  if (filled == 0) return;

  section_head("<A NAME=\"TOPREFS\"></A>\n",
               4,
               shown_count(filled, s.refs), s.refs, msg_total_refs, hits_only, 1,
               msg_referrer);
  for (int j = 0; j < filled; ++j) {
    const rnode* node = s.top_refs.entries[j];
    hits_row_start(s, j + 1, node->flag, node->count);
    if (node->flag == flag_group) {
      write_group_name(node->name);
    } else {
      char escaped[escape_buffer_size];
      html_escape(node->name, escaped, sizeof escaped);
      if (is_web_address(node->name))
        std::fprintf(report_file, "<A HREF=\"%s\">%s</A>", escaped, escaped);
      else
        std::fprintf(report_file, "%s", escaped);
    }
    std::fprintf(report_file, "</FONT></TD></TR>\n");
  }
  section_end();
}

// The referring sites: hosts, written as text.
void write_top_refsites(const month_summary& s) {
  const int filled = s.top_refsites.count;
  if (filled == 0) return;

  section_head("<A NAME=\"TOPREFSITES\"></A>\n",
               4,
               shown_count(filled, s.refsites), s.refsites, msg_total_refsites, hits_only, 1,
               msg_refsite);
  for (int j = 0; j < filled; ++j) {
    const rnode* node = s.top_refsites.entries[j];
    hits_row_start(s, j + 1, node->flag, node->count);
    plain_name_cell(node->name, node->flag);
  }
  section_end();
}

void write_top_agents(const month_summary& s) {
  if (s.agents == 0) return;
  const int filled = s.top_agents.count;
  if (filled == 0) return;

  section_head("<A NAME=\"TOPAGENTS\"></A>\n",
               4,
               shown_count(filled, s.agents), s.agents, msg_total_agents, hits_only, 1,
               msg_user_agent);
  for (int j = 0; j < filled; ++j) {
    const anode* node = s.top_agents.entries[j];
    hits_row_start(s, j + 1, node->flag, node->count);
    plain_name_cell(node->name, node->flag);
  }
  section_end();
}
