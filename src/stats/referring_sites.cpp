// Referring sites: the host rule, the own hosts and the table of the month.
#include "stats/referring_sites.h"

#include <cstring>

#include "base/console.h"
#include "base/nlist.h"
#include "base/settings.h"
#include "lang/catalogue.h"

rnode_table refsite_table;
uint64_t total_refsites = 0;

namespace {

// The own hosts, normalised once: names matched whole, and domains ("*.example.com")
// matched whole or as the end of a name after a dot.
constexpr int own_host_limit = 64;
struct own_host_entry {
  char name[refsite_size];
  size_t length;
  bool domain;
};
own_host_entry own_hosts[own_host_limit];
int own_host_count = 0;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// The host of an authority ("user@host:port"), normalised into site; 0 when it is none.
size_t normalised_host(std::string_view authority, char (&site)[refsite_size]) {
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  size_t length = 0;
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos || close < 2) return 0;
    host = host.substr(0, close + 1);
    for (size_t i = 1; i < host.size() - 1; ++i) {
      const char c = lower(host[i]);
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.')) return 0;
    }
    if (host.size() >= refsite_size) return 0;
    for (const char c : host) site[length++] = lower(c);
    site[length] = '\0';
    return length;
  }
  const size_t colon = host.find(':');
  if (colon != std::string_view::npos) host = host.substr(0, colon);
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.size() > 4 && (host[0] == 'w' || host[0] == 'W') && (host[1] == 'w' || host[1] == 'W') &&
      (host[2] == 'w' || host[2] == 'W') && host[3] == '.')
    host.remove_prefix(4);
  // A name begins with a letter or digit (a "-" would read as a direct request).
  if (host.empty() || host.size() >= refsite_size || host[0] == '-' || host[0] == '.') return 0;
  for (const char raw : host) {
    const char c = lower(raw);
    if (!host_char(c)) return 0;
    site[length++] = c;
  }
  site[length] = '\0';
  return length;
}

void add_own_host(const char* text) {
  if (text == nullptr || own_host_count == own_host_limit) return;
  std::string_view entry = text;
  own_host_entry& e = own_hosts[own_host_count];
  e.domain = entry.size() > 2 && entry[0] == '*' && entry[1] == '.';
  if (e.domain) entry.remove_prefix(2);
  // A name given with its scheme or a path stands for its host.
  const size_t scheme = entry.find("://");
  if (scheme != std::string_view::npos) entry.remove_prefix(scheme + 3);
  entry = entry.substr(0, entry.find_first_of("/?#"));
  e.length = normalised_host(entry, e.name);
  if (e.length != 0) ++own_host_count;
}

}  // namespace

size_t referring_site(std::string_view referrer, char (&site)[refsite_size]) {
  const size_t scheme = referrer.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return 0;
  for (size_t i = 0; i < scheme; ++i) {
    const char c = lower(referrer[i]);
    if (!((c >= 'a' && c <= 'z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))))
      return 0;
  }
  std::string_view authority = referrer.substr(scheme + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  return normalised_host(authority, site);
}

void referring_sites_setup() {
  own_host_count = 0;
  add_own_host(HostName);
  for (const nlist* n = own_hosts_list; n != nullptr; n = n->next) add_own_host(n->name);
}

bool own_host(std::string_view site) {
  for (int i = 0; i < own_host_count; ++i) {
    const own_host_entry& e = own_hosts[i];
    const std::string_view name(e.name, e.length);
    if (site == name) return true;
    if (e.domain && site.size() > name.size() && site[site.size() - name.size() - 1] == '.' &&
        site.substr(site.size() - name.size()) == name)
      return true;
  }
  return false;
}

void count_referring_site(const char* referrer) {
  char site[refsite_size];
  const size_t length = referring_site(referrer, site);
  if (length == 0 || own_host({site, length})) return;
  if (rnode_add(site, rnode_key(site, length), flag_plain, 1, total_refsites, refsite_table) != 0)
    console_error("%s %s\n", msg_add_ref_error, site);
}

void referring_sites_clear() {
  rnode_table_empty(refsite_table);
  total_refsites = 0;
}
