// Storage and defaults of the run settings.
#include "base/settings.h"

#include <cctype>
#include <climits>

const char version[] = "1.22";
const char patch_level[] = "06";
const char mod_date[] = "01-Jun-1999";

int verbosity = 2;
int use_local_time = 1;

const char* OutputDir = nullptr;
const char* LogFile = nullptr;
const char* HostName = nullptr;
const char* IncrementalName = "tallyvane.current";
const char* HistoryName = "tallyvane.hist";
const char* HTMLExtension = "html";
const char* GeoIPDatabase = nullptr;
const char* LogFormat = nullptr;

int IgnoreHist = 0;
int TimeMe = 0;
int Debug = 0;
int HourlyGraph = 1;
int HourlyStats = 1;
int GroupShading = 1;
int GroupHighlight = 1;
int Incremental = 0;
int UseHTTPS = 0;

int TopSites = 30;
int TopURLs = 30;
int TopReferrers = 30;
int TopAgents = 15;
int TopCountries = 50;
int MangleAgents = 0;

nlist* hide_site_list = nullptr;
nlist* hide_url_list = nullptr;
nlist* hide_ref_list = nullptr;
nlist* hide_agent_list = nullptr;
nlist* ignore_site_list = nullptr;
nlist* ignore_url_list = nullptr;
nlist* ignore_ref_list = nullptr;
nlist* ignore_agent_list = nullptr;
nlist* include_site_list = nullptr;
nlist* include_url_list = nullptr;
nlist* include_ref_list = nullptr;
nlist* include_agent_list = nullptr;
nlist* group_site_list = nullptr;
nlist* group_url_list = nullptr;
nlist* group_ref_list = nullptr;
nlist* group_agent_list = nullptr;
nlist* index_alias_list = nullptr;
nlist* html_pre_list = nullptr;
nlist* html_head_list = nullptr;
nlist* html_body_list = nullptr;
nlist* html_post_list = nullptr;
nlist* html_tail_list = nullptr;
nlist* html_end_list = nullptr;
nlist* virtual_host_list = nullptr;

int read_int(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  long long value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
    ++p;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
