// Fuzz target: the log line path. The first input byte picks a few settings, the rest
// is the log, read from memory by the program's own read loop: line by line, or, built
// with FUZZ_READ_AHEAD (fuzz_log_ahead), parsed ahead on a worker thread with the site
// adds on the site thread. Besides the sanitizers, it checks what the later stages
// rely on and what an overrun inside LogRecord (invisible to the address checker)
// would break: every text field is terminated within its size, and the log clock stays
// inside the series.
//
// Settings byte: bits 0-2 MangleAgents (0-7), bit 3 the warnings on (verbosity 1;
// run.sh discards the target's standard error) and, on the line-by-line loop, Debug,
// bit 4 TopReferrers 0, bit 5 TopAgents 0, bit 6 the rule lists (include, ignore,
// group, hide, a second index alias), bit 7 start as right after a restored state of
// 17/May/2015 10:05:00.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "base/settings.h"
#include "fuzz_support.h"
#include "intake/log_input.h"
#include "intake/parser.h"
#include "intake/read_loop.h"
#include "intake/record.h"
#include "stats/model.h"
#include "base/nlist.h"
#ifdef FUZZ_RENDER_MONTH
#include "lang/codes.h"
#include "stats/tallies.h"
#include "report/month_page.h"
#include "summary/month_summary.h"
#include "stats/tables.h"
#endif

namespace {

struct rule_lists {
  nlist* include_site = nullptr;
  nlist* include_url = nullptr;
  nlist* include_ref = nullptr;
  nlist* include_agent = nullptr;
  nlist* ignore_site = nullptr;
  nlist* ignore_url = nullptr;
  nlist* ignore_ref = nullptr;
  nlist* ignore_agent = nullptr;
  nlist* group_site = nullptr;
  nlist* group_url = nullptr;
  nlist* group_ref = nullptr;
  nlist* group_agent = nullptr;
  nlist* hide_site = nullptr;
  nlist* hide_url = nullptr;
  nlist* hide_ref = nullptr;
  nlist* hide_agent = nullptr;
  nlist* aliases_plain = nullptr;  // "index." only, as at start-up
  nlist* aliases_more = nullptr;   // "index." and further aliases
};

rule_lists rules;

void add_all(nlist** list, std::initializer_list<const char*> patterns) {
  for (const char* p : patterns) nlist_add(p, list);
}

void build_rules() {
  add_all(&rules.include_site, {"127.0.0.1", "*.keep.example"});
  add_all(&rules.include_url, {"/keep*"});
  add_all(&rules.include_ref, {"*friend*"});
  add_all(&rules.include_agent, {"Lynx*"});
  add_all(&rules.ignore_site, {"*.bot", "10.*"});
  add_all(&rules.ignore_url, {"*.gif", "/private/*"});
  add_all(&rules.ignore_ref, {"*spam*"});
  add_all(&rules.ignore_agent, {"*crawler*", "*Googlebot*"});
  add_all(&rules.group_site, {"*.de", "83.149.*", "*.com"});
  add_all(&rules.group_url, {"/images/*", "*.png", "/presentations/*"});
  add_all(&rules.group_ref, {"*google*", "-", "*semicomplete.com*"});
  add_all(&rules.group_agent, {"Mozilla*", "*MSIE*", "*"});
  add_all(&rules.hide_site, {"*.local", "66.249.*"});
  add_all(&rules.hide_url, {"*.css", "*.js"});
  add_all(&rules.hide_ref, {"-", "- (Direct Request)"});
  add_all(&rules.hide_agent, {"*bot*"});
  add_all(&rules.aliases_plain, {"index."});
  add_all(&rules.aliases_more, {"index.", "default.htm", "welcome", "/"});
}

void use_rules(bool on) {
  include_site_list = on ? rules.include_site : nullptr;
  include_url_list = on ? rules.include_url : nullptr;
  include_ref_list = on ? rules.include_ref : nullptr;
  include_agent_list = on ? rules.include_agent : nullptr;
  ignore_site_list = on ? rules.ignore_site : nullptr;
  ignore_url_list = on ? rules.ignore_url : nullptr;
  ignore_ref_list = on ? rules.ignore_ref : nullptr;
  ignore_agent_list = on ? rules.ignore_agent : nullptr;
  group_site_list = on ? rules.group_site : nullptr;
  group_url_list = on ? rules.group_url : nullptr;
  group_ref_list = on ? rules.group_ref : nullptr;
  group_agent_list = on ? rules.group_agent : nullptr;
  hide_site_list = on ? rules.hide_site : nullptr;
  hide_url_list = on ? rules.hide_url : nullptr;
  hide_ref_list = on ? rules.hide_ref : nullptr;
  hide_agent_list = on ? rules.hide_agent : nullptr;
  index_alias_list = on ? rules.aliases_more : rules.aliases_plain;
}

#ifdef FUZZ_RENDER_MONTH
void page_month_report() {
  store_history_month();
  write_month_page(build_month_summary());
}
#else
// A roll-over needs the report only through its history slot here; nothing is
// written to disk.
void quiet_month_report() { store_history_month(); }
#endif

void check_after_record(const LogRecord& r, record_outcome outcome) {
  check_parsed_fields(r);
  // Only a counted record is sure to have been through the normalisation; one left
  // out by the order check keeps its referrer as parsed.
  if (outcome == record_counted && std::strlen(r.referrer) > 255)
    fuzz_fail("referrer longer than 255 after the record step");
  if (record_stamp[14] != '\0') fuzz_fail("record_stamp not terminated");
  if (clock_month == 0) return;
  if (clock_month < 1 || clock_month > 12) fuzz_fail("clock_month outside 1..12");
  if (clock_day < 1 || clock_day > 31) fuzz_fail("clock_day outside 1..31");
  if (clock_hour < 0 || clock_hour > 23) fuzz_fail("clock_hour outside 0..23");
  if (first_day < 1 || first_day > 31) fuzz_fail("first_day outside 1..31");
  if (last_day < 1 || last_day > 31) fuzz_fail("last_day outside 1..31");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_setup();
  build_rules();
#ifdef FUZZ_RENDER_MONTH
  month_report = page_month_report;
  // The country table's working array, as the driver makes it (the report sizes the others).
  top_countries = new country_entry*[TopCountries]();
#else
  month_report = quiet_month_report;
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  MangleAgents = mode & 0x07;
#ifdef FUZZ_READ_AHEAD
  constexpr int workers = 1;
  Debug = 0;  // Debug reads line by line
#else
  constexpr int workers = 0;
  Debug = (mode & 0x08) ? 1 : 0;
#endif
  verbosity = (mode & 0x08) ? 1 : 0;
  TopReferrers = (mode & 0x10) ? 0 : 30;
  TopAgents = (mode & 0x20) ? 0 : 15;
  use_rules((mode & 0x40) != 0);

  start_of_run();
  if (mode & 0x80) {
    clock_year = 2015;
    clock_month = 5;
    clock_day = 17;
    clock_hour = 10;
    clock_min = 5;
    clock_sec = 0;
    first_day = 17;
    last_day = 17;
    std::memcpy(last_stamp, "20150517100500", sizeof last_stamp);
    after_restore = 1;
  }

  read_watch watch;
  watch.after_parse = check_parsed_fields;
  watch.after_record = check_after_record;
  if (!log_open_memory(data + 1, size - 1)) fuzz_fail("the log in memory cannot be opened");
  (void)read_log(workers, watch);
  log_close();
  close_last_day();
#ifdef FUZZ_RENDER_MONTH
  if (good_date_seen && clock_month != 0) page_month_report();
#endif
  return 0;
}
