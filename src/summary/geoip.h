// The country database of the site addresses: one file in the MaxMind DB format,
// opened once at start-up and memory-mapped through libmaxminddb, and the lookup of
// a site's address to its country entry. Reading a site name as an address is here
// too. Lookups go through a geoip_session, one for each thread that looks up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>

// Opens the database at path (closing any open one). A file that cannot be opened or
// is no valid database gives one warning on the console, with the file and the
// library's reason, and leaves the lookup off. true when the database is open.
bool geoip_open(const char* path);
void geoip_close();
// Not on a thread that holds a session.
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

// The lookups of one thread, which holds one session at a time. Sessions on several
// threads look up side by side; the database is held open while any lives. A session keeps what its lookups found: the
// country entries of the data records read, the network of its last answer, and of
// each /24 (IPv4) or /48 (IPv6)
// whose network in the database is at least that wide, so that the other addresses
// of that /24 or /48 take the answer without the database. An address whose network
// is narrower is looked up on its own. The answers are those of one lookup per
// address. Without memory for its tables a session looks up every address.
struct geoip_memory;
struct geoip_session {
  std::shared_lock<std::shared_mutex> hold;
  std::unique_ptr<geoip_memory> memory;
  uint64_t lookups = 0;  // the database's lookups made
  // The network of the last answer of each family, which addresses taken in ascending
  // order mostly share.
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

  // addresses: about how many addresses it will meet, which sizes its table of
  // networks.
  explicit geoip_session(size_t addresses = 0);
  ~geoip_session();
  geoip_session(const geoip_session&) = delete;
  geoip_session& operator=(const geoip_session&) = delete;
};

// The country entry of an address: the entry of its country code, or 0 for an address
// the database does not hold, a code without an entry and any failed lookup.
int geoip_country_v4(geoip_session& session, uint32_t address);
int geoip_country_v6(geoip_session& session, uint64_t high, uint64_t low);

