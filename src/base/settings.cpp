// Storage and defaults of the run settings, and saving, restoring and resetting them.
#include "base/settings.h"

#include <cctype>
#include <climits>

#include "lang/catalogue.h"

const char version[] = "1.22";
const char patch_level[] = "06";
const char mod_date[] = "01-Jun-1999";

#define TALLYVANE_DEFINE_SETTING(type, name, value) type name = value;
// Each list entry becomes one global definition: X(int, TopSites, 30) gives int TopSites = 30;.
TALLYVANE_SCALAR_SETTINGS(TALLYVANE_DEFINE_SETTING)
#undef TALLYVANE_DEFINE_SETTING

namespace {

// The edition's title, taken before anything can replace it: msg_title is constant
// initialised, so it holds the catalogue's text when this is initialised.
const char* const default_title = msg_title;

}  // namespace

// Text settings are copied as pointers, not characters, so the texts they point to must outlive
// the saved values.
settings_values settings_save() {
  settings_values saved;
#define TALLYVANE_SAVE_SETTING(type, name, value) saved.name = name;
  TALLYVANE_SCALAR_SETTINGS(TALLYVANE_SAVE_SETTING)
#undef TALLYVANE_SAVE_SETTING
  saved.title = msg_title;
  return saved;
}

void settings_restore(const settings_values& saved) {
#define TALLYVANE_RESTORE_SETTING(type, name, value) name = saved.name;
  TALLYVANE_SCALAR_SETTINGS(TALLYVANE_RESTORE_SETTING)
#undef TALLYVANE_RESTORE_SETTING
  msg_title = saved.title;
}

// The title is not in the scalar list, so it needs its own assignment here, as in saving and
// restoring.
void settings_reset_defaults() {
#define TALLYVANE_RESET_SETTING(type, name, value) name = value;
  TALLYVANE_SCALAR_SETTINGS(TALLYVANE_RESET_SETTING)
#undef TALLYVANE_RESET_SETTING
  msg_title = default_title;
}

// A null head is the empty list, which nlist_add and nlist_find both accept.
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
nlist* page_type_list = nullptr;
nlist* own_hosts_list = nullptr;

int read_int(const char* text) {
  // isspace is undefined for negative values other than EOF, which a plain char above 127 could
  // give.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  long long value = 0;
  while (*p >= '0' && *p <= '9') {
    // Digits stop counting once value passes 2147483648, so it never exceeds 21474836489 and long
    // long cannot overflow. The remaining digits are still skipped: "99999999999" stops at
    // 9999999999 and is clamped to INT_MAX.
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
    ++p;
  }
  // The sign is applied before clamping, so "-2147483648" gives exactly INT_MIN while the same
  // digits without the sign give INT_MAX.
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
