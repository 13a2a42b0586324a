// The top tables: selection order and ties, hidden and group rows, the heading's
// shown count, the link rules and the escaping of names from the log.
#include "report/month_page.h"
#include "report/page_fixture.h"
#include "report/top_tables.h"

namespace report_test {
namespace {

// The top sites section of the month in the store.
void top_sites_section() { write_top_sites(build_month_summary()); }

using TopTables = PageTest;

// The name cells of a section, in row order.
std::vector<std::string> names_of(const std::string& section) {
  std::vector<std::string> names;
  // In the rows checked in full further down, the name cell alone is left-aligned, the number
  // cells being centred or right-aligned, so this opening text finds one cell per row. If the cell
  // markup changes, the helper returns too few names or none.
  const std::string cell = "<TD ALIGN=left><FONT SIZE=\"-1\">";
  for (size_t at = section.find(cell); at != std::string::npos; at = section.find(cell, at)) {
    // Stepping past the opening text gives the start of the name and keeps the next find from
    // matching the same cell again. The name is taken raw, so links, bold tags and escapes stay in
    // it for the tests to compare.
    at += cell.size();
    names.push_back(section.substr(at, section.find("</FONT>", at) - at));
  }
  return names;
}

TEST_F(TopTables, TiesListTheEntryLaterInTheWalkFirst) {
  // Buckets: alpha.example.com 621, gamma.example.com 1846; aaa.example.com and
  // cec.example.com share bucket 1232, where the newer entry (cec) comes first.
  site("gamma.example.com", 3, 0, 0);
  site("alpha.example.com", 3, 0, 0);
  // aaa has to go in before cec: the newer entry heads the chain, and the expected order below
  // rests on that.
  site("aaa.example.com", 2, 0, 0);
  site("cec.example.com", 2, 0, 0);
  site("big.example.com", 9, 0, 0);
  total_hits = 19;
  const std::string section = capture(top_sites_section);
  // gamma and alpha tie at 3, and bucket 1846 is walked after 621, so gamma leads. aaa and cec tie
  // at 2 in one bucket; the walk meets cec first and aaa later, so aaa is listed first.
  EXPECT_EQ(names_of(section), (std::vector<std::string>{"big.example.com", "gamma.example.com",
                                                         "alpha.example.com", "aaa.example.com",
                                                         "cec.example.com"}));
}

TEST_F(TopTables, ShortArrayKeepsTheBusiestAndHeadingCountsRows) {
  site("gamma.example.com", 3, 0, 0);
  site("alpha.example.com", 3, 0, 0);
  site("aaa.example.com", 2, 0, 0);
  site("big.example.com", 9, 0, 0);
  // Two slots for four sites: big (9) takes one, and gamma and alpha tie at 3 for the other. gamma
  // wins as the later one in the walk, so the tie rule also decides who drops out. The heading's 4
  // is total_sites, not the number of rows.
  TopSites = 2;
  const std::string section = capture(top_sites_section);
  EXPECT_EQ(names_of(section), (std::vector<std::string>{"big.example.com", "gamma.example.com"}));
  EXPECT_TRUE(contains(section, ">Top 2 of 4 Total Sites</TH>"));
}

// Many equal counts spread over the buckets, with hidden and group entries: for every
// array size, including one of a single slot and one longer than the table, the rows
// are the plain walk's entries ordered by count, the later one first on ties.
TEST_F(TopTables, SelectionMatchesTheOrderedWalkAtEverySize) {
  for (int i = 0; i < 600; ++i) {
    const std::string name = "s" + std::to_string(i) + ".example.com";
    // Multiples of 17 are hidden, 36 of the 600 with i = 0 among them; of the remaining multiples
    // of 29, 19 become groups. That leaves 564 entries to show. Their counts repeat 1, 4, 3, 2, so
    // each value is shared by many entries and ties matter at every size.
    const int flag = i % 17 == 0 ? flag_hidden : i % 29 == 0 ? flag_group : flag_plain;
    site(name.c_str(), 1 + (i * 7) % 4, 0, 0, flag);
  }
  std::vector<const hnode*> walk;
  for (const hnode* head : site_table.bucket)
    for (const hnode* n = head; n; n = n->next)
      if (n->flag != flag_hidden) walk.push_back(n);
  // Reversing puts the later entry of the walk ahead, and the stable sort then orders by count
  // while leaving equal counts in that reversed order. std::sort makes no such promise, so ties
  // could come out either way.
  std::reverse(walk.begin(), walk.end());
  std::stable_sort(walk.begin(), walk.end(),
                   [](const hnode* a, const hnode* b) { return a->count > b->count; });

  for (int n : {1, 2, 7, 30, 149, top_capacity}) {
    SCOPED_TRACE(n);
    TopSites = n;
    std::vector<std::string> expected;
    for (size_t j = 0; j < walk.size() && j < static_cast<size_t>(n); ++j) {
      const std::string name = walk[j]->name;
      expected.push_back(walk[j]->flag == flag_group ? "<STRONG>" + name + "</STRONG>" : name);
    }
    EXPECT_EQ(names_of(capture(top_sites_section)), expected);
  }
}

TEST_F(TopTables, HiddenLeftOutGroupsShadedAndBold) {
  site("seen.example.com", 2, 1, 2048);
  site("secret.example.com", 5, 5, 5120, flag_hidden);
  site("*.example.com", 7, 6, 7168, flag_group);
  // The totals are those of seen and secret together: 2 + 5 hits, 1 + 5 files, 2048 + 5120 bytes.
  // The group carries the same sums and shows 100%, while seen shows 2/7 = 28.57% of the hits and
  // 1/6 = 16.67% of the files.
  total_hits = 7;
  total_files = 6;
  total_bytes = 7168;
  const std::string section = capture(top_sites_section);
  // The heading's total of 2 counts the plain and the hidden site, not the group, whereas the two
  // rows are the group and the plain site.
  EXPECT_EQ(section, R"(<A NAME="TOPSITES"></A>
<TABLE WIDTH=510 BORDER=2 CELLSPACING=1 CELLPADDING=1>
<TR><TH HEIGHT=4></TH></TR>
<TR><TH BGCOLOR="#C0C0C0" ALIGN=CENTER COLSPAN=8>Top 2 of 2 Total Sites</TH></TR>
<TR><TH HEIGHT=4></TH></TR>
<TR><TH BGCOLOR="#C0C0C0" ALIGN=center><FONT SIZE="-1">#</FONT></TH>
<TH BGCOLOR="#008040" ALIGN=center COLSPAN=2><FONT SIZE="-1">Hits</FONT></TH>
<TH BGCOLOR="#0080FF" ALIGN=center COLSPAN=2><FONT SIZE="-1">Files</FONT></TH>
<TH BGCOLOR="#FF0000" ALIGN=center COLSPAN=2><FONT SIZE="-1">KBytes</FONT></TH>
<TH BGCOLOR="#00E0FF" ALIGN=center><FONT SIZE="-1">Hostname</FONT></TH></TR>
<TR><TH HEIGHT=4></TH></TR>
<TR BGCOLOR="#D0D0E0">
<TD ALIGN=center><FONT SIZE="-1"><B>1</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>7</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">100.00%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>6</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">100.00%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>7</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">100.00%</FONT></TD>
<TD ALIGN=left><FONT SIZE="-1"><STRONG>*.example.com</STRONG></FONT></TD></TR>
<TR>
<TD ALIGN=center><FONT SIZE="-1"><B>2</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>2</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">28.57%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>1</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">16.67%</FONT></TD>
<TD ALIGN=right><FONT SIZE="-1"><B>2</B></FONT></TD>
<TD ALIGN=right><FONT SIZE="-2">28.57%</FONT></TD>
<TD ALIGN=left><FONT SIZE="-1">seen.example.com</FONT></TD></TR>
<TR><TH HEIGHT=4></TH></TR>
</TABLE>
<P>
)");

  // The store stays as it is; only the settings change, and the second capture reads them while
  // writing the same rows.
  GroupShading = 0;
  GroupHighlight = 0;
  const std::string plain = capture(top_sites_section);
  EXPECT_FALSE(contains(plain, "#D0D0E0"));
  EXPECT_FALSE(contains(plain, "STRONG"));
  EXPECT_TRUE(contains(plain, "<TD ALIGN=left><FONT SIZE=\"-1\">*.example.com</FONT></TD></TR>\n"));
}

TEST_F(TopTables, OnlyGroupsLeftShowsRowsWithAHeadingOfZero) {
  site("*.example.com", 4, 4, 0, flag_group);
  site("*.example.org", 2, 2, 0, flag_group);
  const std::string section = capture(top_sites_section);
  // Groups count into discard_count, so total_sites stays 0 and the heading's shown count is held
  // down to it, although two rows follow.
  EXPECT_TRUE(contains(section, ">Top 0 of 0 Total Sites</TH>"));
  EXPECT_EQ(names_of(section).size(), 2u);
  // Percentages of an empty month are 0.00 rather than a division by zero.
  EXPECT_TRUE(contains(section, "<FONT SIZE=\"-2\">0.00%</FONT>"));
  EXPECT_FALSE(contains(section, "nan"));
  EXPECT_FALSE(contains(section, "inf"));
}

TEST_F(TopTables, EmptyTableWritesNothing) {
  EXPECT_EQ(capture(top_sites_section), "");
  EXPECT_EQ(capture(of_summary(write_top_urls)), "");
  site("only.example.com", 1, 0, 0, flag_hidden);  // hidden entries alone fill no slot
  // The hidden site did raise total_sites to 1, so it is the lack of rows, not a zero total, that
  // suppresses the section.
  EXPECT_EQ(capture(top_sites_section), "");
}

TEST_F(TopTables, UrlLinksChooseSchemeAndHost) {
  url("/plain.html", 3, 0);
  url("https://elsewhere.example.com/x", 2, 0);
  url("/cgi-bin/*", 1, 0, flag_group);
  url("/go?to=ftp://files.example.com/", 1, 0);  // a path of this server, linked as today
  url("javascript://%0aalert(1)", 1, 0);         // another scheme: text
  HostName = "www.example.com";
  struct Case {
    int https;
    const char* scheme;
  };
  for (const Case c : {Case{0, "http"}, Case{1, "https"}}) {
    UseHTTPS = c.https;
    const std::vector<std::string> names = names_of(capture(of_summary(write_top_urls)));
    // The checks below index the first two names and copy from the third on, so a shorter list has
    // to stop the test here.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], std::string("<A HREF=\"") + c.scheme + "://www.example.com/plain.html\">/plain.html</A>");
    EXPECT_EQ(names[1], "<A HREF=\"https://elsewhere.example.com/x\">https://elsewhere.example.com/x</A>");
    // The last three URLs tie at a count of 1, so their order depends on their buckets; they are
    // looked for wherever they stand.
    const std::vector<std::string> rest(names.begin() + 2, names.end());
    EXPECT_EQ(std::count(rest.begin(), rest.end(), "<STRONG>/cgi-bin/*</STRONG>"), 1);
    EXPECT_EQ(std::count(rest.begin(), rest.end(),
                         "<A HREF=\"/go?to=ftp://files.example.com/\">/go?to=ftp://files.example.com/</A>"),
              1);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), "javascript://%0aalert(1)"), 1);
  }
}

TEST_F(TopTables, NamesFromTheLogAreEscapedInTextAndLinks) {
  url("/q?a=1&b=\"2\"", 1, 0);
  ref("http://x.example.com/<script>", 2);
  ref("-", 1);
  ref("*<grp>*", 1, flag_group);  // a restored state may hold any group name
  agent("Bot <b>&amp;</b>", 1);
  site("<i>.example.com", 1, 0, 0);
  EXPECT_EQ(names_of(capture(of_summary(write_top_urls))),
            (std::vector<std::string>{
                "<A HREF=\"http://localhost/q?a=1&amp;b=&quot;2&quot;\">/q?a=1&amp;b=&quot;2&quot;</A>"}));
  EXPECT_EQ(names_of(capture(of_summary(write_top_refs))),
            (std::vector<std::string>{
                "<A HREF=\"http://x.example.com/&lt;script&gt;\">http://x.example.com/&lt;script&gt;</A>",
                "<STRONG>*&lt;grp&gt;*</STRONG>", "- (Direct Request)"}));
  EXPECT_EQ(names_of(capture(of_summary(write_top_agents))), (std::vector<std::string>{"Bot &lt;b&gt;&amp;amp;&lt;/b&gt;"}));
  EXPECT_EQ(names_of(capture(top_sites_section)), (std::vector<std::string>{"&lt;i&gt;.example.com"}));
}

TEST_F(TopTables, OnlyWebAddressesAmongReferrersBecomeLinks) {
  struct link_case {
    const char* name;
    bool linked;
  };
  const link_case cases[] = {
      {"http://www.example.com/", true},  {"HTTPS://www.example.com/", true},
      {"HtTp://www.example.com/", true},  {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},     {"data:text/html,<b>x</b>", false},
      {"vbscript:msgbox", false},         {"www.example.com/page", false},
      {"ftp://files.example.com/", false}, {"http:/one-slash", false},
  };
  for (const link_case& c : cases) {
    SCOPED_TRACE(c.name);
    rnode_table_empty(ref_table);
    ref(c.name, 1);
    char escaped[2048];
    // The expected text comes from html_escape itself, so this loop tests only the choice between
    // link and text; the test above compares the escaping with literal strings.
    html_escape(c.name, escaped, sizeof escaped);
    const std::string text = escaped;
    EXPECT_EQ(names_of(capture(of_summary(write_top_refs))),
              std::vector<std::string>{c.linked ? "<A HREF=\"" + text + "\">" + text + "</A>" : text});
  }

  // Group names are escaped in every table, also without highlighting.
  GroupHighlight = 0;
  rnode_table_empty(ref_table);
  ref("<script>x</script>", 1, flag_group);
  site("<img src=x>", 1, 0, 0, flag_group);
  agent("\"><b>", 1, flag_group);
  url("<u>", 1, 0, flag_group);
  total_refs = total_agents = 1;  // groups count into no total; the tables need one
  EXPECT_EQ(names_of(capture(of_summary(write_top_refs))),
            std::vector<std::string>{"&lt;script&gt;x&lt;/script&gt;"});
  EXPECT_EQ(names_of(capture(top_sites_section)), std::vector<std::string>{"&lt;img src=x&gt;"});
  EXPECT_EQ(names_of(capture(of_summary(write_top_agents))), std::vector<std::string>{"&quot;&gt;&lt;b&gt;"});
  EXPECT_EQ(names_of(capture(of_summary(write_top_urls))), std::vector<std::string>{"&lt;u&gt;"});
}

TEST_F(TopTables, LongestReferrerOfMarkupIsWrittenWhole) {
  // Seven characters of scheme plus the filler make exactly rnode_name_limit, the longest name
  // that ref() passes on uncut. Each filler character grows to four when escaped, and the result
  // is needed twice, as address and as text, so a buffer sized for the raw name would cut it
  // short.
  const std::string name = "http://" + std::string(rnode_name_limit - 7, '<');
  ref(name.c_str(), 1);
  std::string escaped = "http://";
  for (int i = 0; i < rnode_name_limit - 7; ++i) escaped += "&lt;";
  EXPECT_EQ(names_of(capture(of_summary(write_top_refs))),
            (std::vector<std::string>{"<A HREF=\"" + escaped + "\">" + escaped + "</A>"}));
}

TEST_F(TopTables, ReferrersAndAgentsNeedAMonthTotal) {
  ref("*search*", 3, flag_group);
  agent("Mozilla*", 3, flag_group);
  EXPECT_EQ(capture(of_summary(write_top_refs)), "");
  EXPECT_EQ(capture(of_summary(write_top_agents)), "");
  // One plain referrer lifts total_refs from 0 to 1, which opens the section. The group is still
  // in the table, but the heading counts no more than the total, hence 1 of 1.
  ref("http://search.example.com/", 1);
  EXPECT_TRUE(contains(capture(of_summary(write_top_refs)), ">Top 1 of 1 Total Referrers</TH>"));
}

}  // namespace
}  // namespace report_test
