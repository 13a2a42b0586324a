// The top tables of the monthly page: sites, URLs, referrers and user agents. Each
// writer picks the N busiest entries of its node table in one walk into its working
// array (no sorting, no copying of the table) and writes them as a numbered table.
// Every name is written HTML-escaped, group names too (a restored state file may hold
// any text). A name becomes a link only when it is an http or https address or a URL
// path of this server; any other referrer (javascript:, data:, ...) is plain text.
#include "report/top_tables.h"

#include <new>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/console.h"
#include "base/settings.h"
#include "lang/catalogue.h"
#include "report/frame.h"
#include "report/site_walk.h"
#include "stats/table_walk.h"
#include "stats/model.h"
#include "stats/tables.h"

namespace {

// Room for the longest name (a referrer of 256 characters) with every character
// written as the longest entity.
constexpr size_t escape_buffer_size = 2048;


// One walk over the table into the n slots, kept in descending order of count (see
// top_selection: on ties the entry later in the walk comes first); hidden entries are
// left out. Returns the number of filled slots.
template <typename Node>
int select_top(const node_table<Node>& table, Node** slots, int n) {
  top_selection<Node> selection = start_selection(slots, n);
  walk_table(table, [&](Node* node) {
    if (node->flag != flag_hidden) offer_to_selection(selection, node);
  });
  return selection.filled;
}

// The working array of a table's selection. It grows to the largest size a page
// needed and lives as long as the process.
template <typename Node>
struct top_array {
  Node** slots = nullptr;
  size_t capacity = 0;
};

// Sizes the working array when the page is written by the smaller of the Top setting
// and the entries the table holds: a huge setting costs nothing, and no selection can
// fill more slots than there are entries, so the result is that of an array of the
// full setting. Returns the number of slots (0, with the message, when the memory
// cannot be had).
template <typename Node>
int fit_slots(top_array<Node>& array, const node_table<Node>& table, int top,
              const char* no_memory) {
  if (top < 1) return 0;
  const size_t entries = table.index.used;
  const size_t n = static_cast<size_t>(top) < entries ? static_cast<size_t>(top) : entries;
  if (n > array.capacity) {
    Node** grown = new (std::nothrow) Node*[n];
    if (grown == nullptr) {
      console_error("%s\n", no_memory);
      return 0;
    }
    delete[] array.slots;
    array.slots = grown;
    array.capacity = n;
  }
  return static_cast<int>(n);
}

top_array<hnode> top_sites;
top_array<unode> top_urls;
top_array<rnode> top_refs;
top_array<anode> top_agents;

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

namespace {

// The site walk of the page, made on a side walk's thread while the page's earlier
// sections are written; the walk's finish makes its result visible. With
// with_country_sums the same walk sums the sites into the country table.
int site_slots = 0;
bool sites_fitted = false;  // begin_top_sites has sized the array for this page
bool sites_with_countries = false;
int selected_sites = 0;

void walk_page_sites() {
  site_walk_job job;
  job.slots = top_sites.slots;
  job.slot_count = site_slots;
  job.sum_countries = sites_with_countries;
  walk_sites(site_table, job, site_walk_parts(site_table.index.used, site_walk_threads));
  selected_sites = job.filled;
}

}  // namespace

void begin_top_sites(side_walk& walk, bool with_country_sums) {
  if (TopSites < 1 || walk.thread.joinable()) return;
  site_slots = fit_slots(top_sites, site_table, TopSites, msg_no_mem_sites);
  sites_fitted = true;
  sites_with_countries = with_country_sums;
  if (site_slots == 0 && !with_country_sums) return;
  (void)walk.start(walk_page_sites);  // without a thread, write_top_sites walks
}

void write_top_sites(side_walk& walk) {
  if (TopSites < 1) return;
  // Sized here when begin_top_sites did not run (never while a walk selects).
  if (!sites_fitted) site_slots = fit_slots(top_sites, site_table, TopSites, msg_no_mem_sites);
  walk.finish(walk_page_sites);
  sites_fitted = false;
  sites_with_countries = false;
  const int filled = selected_sites;
  if (filled == 0) return;

  const char* const measures[][2] = {
      {"#008040", msg_hits}, {"#0080FF", msg_files}, {"#FF0000", msg_kbytes}};
  section_head("<A NAME=\"TOPSITES\"></A>\n",
               8,
               shown_count(filled, total_sites), total_sites, msg_total_sites, measures, 3,
               msg_hostname_column);
  for (int j = 0; j < filled; ++j) {
    const hnode* node = top_sites.slots[j];
    row_start(node->flag);
    write_rank_cells(j + 1, node->count, node->files, node->bytes);
    std::fprintf(report_file, "<TD ALIGN=left><FONT SIZE=\"-1\">");
    plain_name_cell(node->name, node->flag);
  }
  section_end();
}

void write_top_urls() {
  const int slots = fit_slots(top_urls, url_table, TopURLs, msg_no_mem_urls);
  const int filled = select_top(url_table, top_urls.slots, slots);
  if (filled == 0) return;

  const char* const measures[][2] = {{"#008040", msg_hits}, {"#FF0000", msg_kbytes}};
  section_head("<A NAME=\"TOPURLS\"></A>\n",
               6,
               shown_count(filled, total_urls), total_urls, msg_total_urls, measures, 2, msg_url);
  const char* host = HostName ? HostName : "localhost";
  for (int j = 0; j < filled; ++j) {
    const unode* node = top_urls.slots[j];
    row_start(node->flag);
    std::fprintf(report_file,
                 "<TD ALIGN=center><FONT SIZE=\"-1\"><B>%d</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%.0f</B></FONT></TD>\n"
                 "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n"
                 "<TD ALIGN=left><FONT SIZE=\"-1\">",
                 j + 1, ull(node->count), report_percent(node->count, total_hits), node->bytes / 1024,
                 report_percent(node->bytes, total_bytes));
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
static void hits_row_start(int rank, int flag, uint64_t count) {
  row_start(flag);
  std::fprintf(report_file,
               "<TD ALIGN=center><FONT SIZE=\"-1\"><B>%d</B></FONT></TD>\n"
               "<TD ALIGN=right><FONT SIZE=\"-1\"><B>%llu</B></FONT></TD>\n"
               "<TD ALIGN=right><FONT SIZE=\"-2\">%3.02f%%</FONT></TD>\n"
               "<TD ALIGN=left><FONT SIZE=\"-1\">",
               rank, ull(count), report_percent(count, total_hits));
}

void write_top_refs() {
  if (total_refs == 0) return;
  const int slots = fit_slots(top_refs, ref_table, TopReferrers, msg_no_mem_refs);
  const int filled = select_top(ref_table, top_refs.slots, slots);
  if (filled == 0) return;

  section_head("<A NAME=\"TOPREFS\"></A>\n",
               4,
               shown_count(filled, total_refs), total_refs, msg_total_refs, hits_only, 1,
               msg_referrer);
  for (int j = 0; j < filled; ++j) {
    const rnode* node = top_refs.slots[j];
    hits_row_start(j + 1, node->flag, node->count);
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

void write_top_agents() {
  if (total_agents == 0) return;
  const int slots = fit_slots(top_agents, agent_table, TopAgents, msg_no_mem_agents);
  const int filled = select_top(agent_table, top_agents.slots, slots);
  if (filled == 0) return;

  section_head("<A NAME=\"TOPAGENTS\"></A>\n",
               4,
               shown_count(filled, total_agents), total_agents, msg_total_agents, hits_only, 1,
               msg_user_agent);
  for (int j = 0; j < filled; ++j) {
    const anode* node = top_agents.slots[j];
    hits_row_start(j + 1, node->flag, node->count);
    plain_name_cell(node->name, node->flag);
  }
  section_end();
}
