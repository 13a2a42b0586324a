// The country database of the site addresses: one file in the MaxMind DB format,
// opened once at start-up and memory-mapped through libmaxminddb, and the lookup of
// a site's address to its country entry. Reading a site name as an address is here
// too. Lookups go through a geoip_session, which holds the database for one thread.
#pragma once

#include <cstdint>
#include <mutex>

// Opens the database at path (closing any open one). A file that cannot be opened or
// is no valid database gives one warning on the console, with the file and the
// library's reason, and leaves the lookup off. true when the database is open.
bool geoip_open(const char* path);
void geoip_close();
bool geoip_active();

enum class address_kind { none, v4, v6 };

// A site name read as an address; numbers in host order, an IPv6 address as its high
// and low 64 bits.
struct site_address {
  address_kind kind;
  uint32_t v4;
  uint64_t v6_high;
  uint64_t v6_low;
};

// IPv4: four dotted decimal numbers of 0 to 255, digits only and without leading
// zeros. IPv6: a name holding ':' that inet_pton reads; an IPv4-mapped one
// (::ffff:a.b.c.d) counts as its IPv4 address. Anything else is none.
site_address read_site_address(const char* name);

// The one thread looking up while it lives. It remembers the network of its last
// answer of each family, so that addresses taken in ascending order mostly find
// their answer without the database.
struct geoip_session {
  std::unique_lock<std::mutex> hold;
  bool v4_known = false;
  uint32_t v4_first = 0;
  uint32_t v4_last = 0;
  int v4_row = 0;
  bool v6_known = false;
  uint64_t v6_mask_high = 0;  // the network's prefix as masks
  uint64_t v6_mask_low = 0;
  uint64_t v6_net_high = 0;
  uint64_t v6_net_low = 0;
  int v6_row = 0;

  geoip_session();
};

// The country entry of an address: the entry of its country code, or 0 for an address
// the database does not hold, a code without an entry and any failed lookup.
int geoip_country_v4(geoip_session& session, uint32_t address);
int geoip_country_v6(geoip_session& session, uint64_t high, uint64_t low);
