// Every run setting, named after its configuration keyword, with its built-in default
// (settings.cpp). The configuration reader and the command line fill them at start-up;
// every other unit only reads them. Also the version constants and the name lists.
#pragma once

struct nlist;

// Version texts shown in the banner, the page foot and the state file.
extern const char version[];      // "1.22"
extern const char patch_level[];  // "06"
extern const char mod_date[];     // "01-Jun-1999"

// Settings fed by several keywords or options.
extern int verbosity;       // 2 all messages, 1 errors and warnings, 0 none
extern int use_local_time;  // 1 local time on the pages, 0 GMT

// Text settings: nullptr means unset.
extern const char* OutputDir;
extern const char* LogFile;
extern const char* HostName;
extern const char* IncrementalName;  // "tallyvane.current"
extern const char* HistoryName;      // "tallyvane.hist"
extern const char* HTMLExtension;    // "html"
extern const char* GeoIPDatabase;    // country database of the site addresses
extern const char* LogFormat;        // a preset name or a format string

// On/off settings.
extern int IgnoreHist;
extern int TimeMe;
extern int Debug;
extern int HourlyGraph;     // on
extern int HourlyStats;     // on
extern int GroupShading;    // on
extern int GroupHighlight;  // on
extern int Incremental;
extern int UseHTTPS;

// Numbers.
extern int TopSites;      // 30
extern int TopURLs;       // 30
extern int TopReferrers;  // 30
extern int TopAgents;     // 15
extern int TopCountries;  // 50
extern int MangleAgents;  // 0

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

// Reads a decimal int like C's atoi (white space, sign, digits up to the first other
// character; no digits give 0), clamping values beyond the int range instead of
// overflowing.
int read_int(const char* text);
