// Referring sites: the host rule, the own hosts and the table of the month, made from
// the referrer table.
#include "stats/referring_sites.h"

#include <cstring>

#include "base/console.h"
#include "base/nlist.h"
#include "base/settings.h"
#include "lang/catalogue.h"
#include "stats/table_walk.h"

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

// The host of an authority ("user@host:port") as it lies in the authority's text,
// checked; empty when it is none.
std::string_view host_of(std::string_view authority) {
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos || close < 2 || close + 1 >= refsite_size) return {};
    host = host.substr(0, close + 1);
    for (size_t i = 1; i < host.size() - 1; ++i) {
      const char c = lower(host[i]);
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.')) return {};
    }
    return host;
  }
  const size_t colon = host.find(':');
  if (colon != std::string_view::npos) host = host.substr(0, colon);
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.size() > 4 && lower(host[0]) == 'w' && lower(host[1]) == 'w' && lower(host[2]) == 'w' &&
      host[3] == '.')
    host.remove_prefix(4);
  // A name begins with a letter or digit (a "-" would read as a direct request).
  if (host.empty() || host.size() >= refsite_size || host[0] == '-' || host[0] == '.') return {};
  for (const char c : host)
    if (!host_char(lower(c))) return {};
  return host;
}

// The host of a referrer's address as it lies in the referrer's text; empty when none.
std::string_view referrer_host(std::string_view referrer) {
  const size_t scheme = referrer.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return {};
  for (size_t i = 0; i < scheme; ++i) {
    const char c = lower(referrer[i]);
    if (!((c >= 'a' && c <= 'z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))))
      return {};
  }
  std::string_view authority = referrer.substr(scheme + 3);
  return host_of(authority.substr(0, authority.find_first_of("/?#")));
}

// The host in small letters, with its NUL.
size_t lowered(std::string_view host, char (&site)[refsite_size]) {
  size_t length = 0;
  for (const char c : host) site[length++] = lower(c);
  site[length] = '\0';
  return length;
}

size_t normalised_host(std::string_view authority, char (&site)[refsite_size]) {
  return lowered(host_of(authority), site);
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
  return lowered(referrer_host(referrer), site);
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

void build_referring_sites() {
  referring_sites_clear();
  walk_table(ref_table, [](const rnode* n) {
    if (n->flag == flag_group) return;
    char site[refsite_size];
    const size_t length = referring_site(n->name, site);
    if (length == 0 || own_host({site, length})) return;
    if (rnode_add(site, rnode_key(site, length), flag_plain, n->count, total_refsites, refsite_table) != 0)
      console_error("%s %s\n", msg_add_ref_error, site);
  });
}

void referring_sites_clear() {
  rnode_table_empty(refsite_table);
  total_refsites = 0;
}
