// Every run setting, named after its configuration keyword, with its built-in default.
// The configuration reader and the command line fill them at start-up; every other
// unit only reads them. Also the version constants and the name lists.
#pragma once

struct nlist;

// Version texts shown in the banner, the page foot and the state file.
extern const char version[];      // "1.22"
extern const char patch_level[];  // "06"
extern const char mod_date[];     // "01-Jun-1999"

// The outputs OutputFormats names, as bits: the pages (with their charts and the
// index), the JSON exports and the CSV exports.
constexpr int output_html = 1;
constexpr int output_json = 2;
constexpr int output_csv = 4;

// Every scalar setting: its type, its name and its built-in default. The settings are
// declared, defined, saved, restored and reset from this one list, so a setting added
// here cannot be left out of any of them.
#define TALLYVANE_SCALAR_SETTINGS(X)                                              \
  /* Fed by several keywords or options. */                                      \
  X(int, verbosity, 2)      /* 2 all messages, 1 errors and warnings, 0 none */  \
  X(int, use_local_time, 1) /* 1 local time on the pages, 0 GMT */               \
  /* Texts: nullptr means unset. */                                              \
  X(const char*, OutputDir, nullptr)                                             \
  X(const char*, LogFile, nullptr)                                               \
  X(const char*, HostName, nullptr)                                              \
  X(const char*, IncrementalName, "tallyvane.current")                           \
  X(const char*, HistoryName, "tallyvane.hist")                                  \
  X(const char*, HTMLExtension, "html")                                          \
  X(const char*, GeoIPDatabase, nullptr) /* country database of site addresses */ \
  X(const char*, LogFormat, nullptr) /* a preset name or a format string */        \
  X(const char*, RobotList, "/usr/local/share/tallyvane/node_modules/crawler-user-agents/crawler-user-agents.json") \
  X(const char*, BrowserList, "/usr/share/uap-core/regexes.yaml")                \
  /* On and off. */                                                              \
  X(int, IgnoreHist, 0)                                                          \
  X(int, TimeMe, 0)                                                              \
  X(int, Debug, 0)                                                               \
  X(int, HourlyGraph, 1)                                                         \
  X(int, HourlyStats, 1)                                                         \
  X(int, GroupShading, 1)                                                        \
  X(int, GroupHighlight, 1)                                                      \
  X(int, Incremental, 0)                                                         \
  X(int, UseHTTPS, 0)                                                            \
  X(int, ExportAll, 0) /* the exports list every entry, not only the top N */    \
  X(int, Visits, 0)       /* visitors, visits, pages and entry pages */          \
  X(int, Robots, 0)   /* 1: apart, 0: counted with the people */                 \
  X(int, Browsers, 0)                                                            \
  X(int, MissingPages, 0) /* the URLs answering 404 and 5xx */                   \
  /* Numbers. */                                                                 \
  X(int, TopSites, 30)                                                           \
  X(int, TopURLs, 30)                                                            \
  X(int, TopReferrers, 30)                                                       \
  X(int, TopAgents, 15)                                                          \
  X(int, TopCountries, 50)                                                       \
  X(int, MangleAgents, 0)                                                        \
  X(int, ReorderSeconds, 0) /* lines up to this late are put back in time order */ \
  X(int, OutputFormats, output_html) /* output_html, output_json, output_csv */ \
  X(int, VisitTimeout, 30) /* minutes: a longer gap starts a new visit */ \
  X(int, AnonymizeSites, 0) /* sites masked to their network or domain */     \
  X(int, ReferringSites, 0) /* the referrers grouped by their host */

#define TALLYVANE_DECLARE_SETTING(type, name, value) extern type name;
TALLYVANE_SCALAR_SETTINGS(TALLYVANE_DECLARE_SETTING)
#undef TALLYVANE_DECLARE_SETTING

// The values of every scalar setting and of the report title (msg_title, which -t
// and ReportTitle replace), taken at one moment.
struct settings_values {
#define TALLYVANE_SETTING_FIELD(type, name, value) type name;
  TALLYVANE_SCALAR_SETTINGS(TALLYVANE_SETTING_FIELD)
#undef TALLYVANE_SETTING_FIELD
  const char* title;
};

settings_values settings_save();
void settings_restore(const settings_values& saved);

// Every scalar setting and the report title back to its built-in default. The name
// lists are left as they are: they only grow, and their entries stay reachable.
void settings_reset_defaults();

// Name lists, each named after the keyword that fills it.
extern nlist* hide_site_list;
extern nlist* hide_url_list;
extern nlist* hide_ref_list;
extern nlist* hide_agent_list;
extern nlist* ignore_site_list;
extern nlist* ignore_url_list;
extern nlist* ignore_ref_list;
extern nlist* ignore_agent_list;
extern nlist* include_site_list;
extern nlist* include_url_list;
extern nlist* include_ref_list;
extern nlist* include_agent_list;
extern nlist* group_site_list;
extern nlist* group_url_list;
extern nlist* group_ref_list;
extern nlist* group_agent_list;
extern nlist* index_alias_list;
extern nlist* html_pre_list;
extern nlist* html_head_list;
extern nlist* html_body_list;
extern nlist* html_post_list;
extern nlist* html_tail_list;
extern nlist* html_end_list;
extern nlist* virtual_host_list;
extern nlist* page_type_list;  // PageType: the extensions of pages (intake/page_rule)
extern nlist* own_hosts_list;  // OwnHosts: the report's own host names (stats/referring_sites)

// Reads a decimal int like C's atoi (white space, sign, digits up to the first other
// character; no digits give 0), clamping values beyond the int range instead of
// overflowing.
int read_int(const char* text);
