// Fuzz target: the configuration reader. The input is written to a file and read with
// read_config; afterwards the values must lie within their fields (list elements of
// at most 80 characters, text values of at most 131), and every setting and list is
// put back to its start-up value so that each input starts from the same place.
// The heap copies of text values live for the whole run by design; run.sh therefore
// fuzzes this target in rounds of bounded length.
#include <cstdint>
#include <cstring>

#include "driver/config.h"
#include "base/settings.h"
#include "fuzz_support.h"
#include "lang/catalogue.h"
#include "base/nlist.h"

namespace {

constexpr size_t value_limit = 131;

nlist** const all_lists[] = {
    &hide_site_list,    &hide_url_list,     &hide_ref_list,     &hide_agent_list,
    &ignore_site_list,  &ignore_url_list,   &ignore_ref_list,   &ignore_agent_list,
    &include_site_list, &include_url_list,  &include_ref_list,  &include_agent_list,
    &group_site_list,   &group_url_list,    &group_ref_list,    &group_agent_list,
    &index_alias_list,  &html_pre_list,     &html_head_list,    &html_body_list,
    &html_post_list,    &html_tail_list,    &html_end_list,
};

const char** const text_settings[] = {&OutputDir,       &LogFile,     &HostName,
                                      &IncrementalName, &HistoryName, &HTMLExtension};

struct defaults {
  const char* title;
  const char* texts[sizeof text_settings / sizeof text_settings[0]];
};
defaults start;

void check_lists() {
  for (nlist** list : all_lists) {
    for (const nlist* e = *list; e != nullptr; e = e->next) {
      if (::strnlen(e->name, sizeof e->name) > static_cast<size_t>(nlist_name_limit))
        fuzz_fail("name-list element longer than its field");
    }
  }
}

void check_texts() {
  for (size_t i = 0; i < sizeof text_settings / sizeof text_settings[0]; ++i) {
    const char* text = *text_settings[i];
    if (text != nullptr && text != start.texts[i] && std::strlen(text) > value_limit)
      fuzz_fail("text setting longer than the value field");
  }
  if (msg_title != start.title && std::strlen(msg_title) > value_limit)
    fuzz_fail("report title longer than the value field");
}

void restore_defaults() {
  for (nlist** list : all_lists) nlist_free(list);
  nlist_add("index.", &index_alias_list);
  for (size_t i = 0; i < sizeof text_settings / sizeof text_settings[0]; ++i)
    *text_settings[i] = start.texts[i];
  msg_title = start.title;
  verbosity = 0;
  use_local_time = 1;
  IgnoreHist = 0;
  TimeMe = 0;
  Debug = 0;
  HourlyGraph = 1;
  HourlyStats = 1;
  GroupShading = 1;
  GroupHighlight = 1;
  Incremental = 0;
  UseHTTPS = 0;
  TopSites = 30;
  TopURLs = 30;
  TopReferrers = 30;
  TopAgents = 15;
  TopCountries = 50;
  MangleAgents = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_setup();
  start.title = msg_title;
  for (size_t i = 0; i < sizeof text_settings / sizeof text_settings[0]; ++i)
    start.texts[i] = *text_settings[i];
  restore_defaults();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_input_file("fuzz.conf", data, size);
  read_config("fuzz.conf");
  check_lists();
  check_texts();
  restore_defaults();
  return 0;
}
