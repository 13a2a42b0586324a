// The country database of the site addresses: opening and closing the memory-mapped
// database, reading site names as addresses and the lookups with what each session
// keeps of them. A database is data
// from outside: the answers are used only when they are well-formed (a text of two
// letters under country/iso_code), everything else places the address in entry 0.
#include "summary/geoip.h"

#include <arpa/inet.h>
#include <maxminddb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "base/console.h"
#include "base/input_file.h"
#include "lang/catalogue.h"
#include "lang/codes.h"

namespace {

// Held for reading by every session, for writing while the database is opened or
// closed.
std::shared_mutex database_lock;

struct database_holder {
  MMDB_s db{};
  bool open = false;
  ~database_holder() {
    if (open) MMDB_close(&db);
  }
};
database_holder database;

int read_country_row(MMDB_entry_s entry) {
  MMDB_entry_data_s data;
  if (MMDB_get_value(&entry, &data, "country", "iso_code", nullptr) != MMDB_SUCCESS) return 0;
  if (!data.has_data || data.type != MMDB_DATA_TYPE_UTF8_STRING || data.data_size != 2) return 0;
  char code[3];
  for (int i = 0; i < 2; ++i) {
    const char c = data.utf8_string[i];
    code[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  code[2] = '\0';
  return country_index_of_code(code);
}

// Reads one decimal part of 0 to 255 without a leading zero; nullptr if there is none.
const char* read_octet(const char* p, uint32_t& value) {
  if (*p < '0' || *p > '9') return nullptr;
  if (*p == '0') {
    value = 0;
    return (p[1] >= '0' && p[1] <= '9') ? nullptr : p + 1;
  }
  uint32_t v = 0;
  for (int digits = 0; *p >= '0' && *p <= '9'; ++p) {
    if (++digits > 3) return nullptr;
    v = v * 10 + static_cast<uint32_t>(*p - '0');
  }
  if (v > 255) return nullptr;
  value = v;
  return p;
}

bool read_ipv4(const char* p, uint32_t& address) {
  uint32_t a = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && *p++ != '.') return false;
    uint32_t octet;
    p = read_octet(p, octet);
    if (p == nullptr) return false;
    a = a << 8 | octet;
  }
  if (*p != '\0') return false;
  address = a;
  return true;
}

uint64_t load_high(const unsigned char* b) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | b[i];
  return v;
}

}  // namespace

bool geoip_open(const char* path) {
  std::unique_lock<std::shared_mutex> hold(database_lock);
  if (database.open) {
    MMDB_close(&database.db);
    database.open = false;
  }
  // The library opens the name itself and would wait at a FIFO: anything but a
  // regular file is refused first (a missing or unreadable one it reports itself).
  const input_check check = check_input_file(path);
  if (check.status == input_status::not_regular) {
    console_error("%s %s (%s)\n", msg_geoip_open_error, path, input_reason(check));
    return false;
  }
  errno = 0;
  const int status = MMDB_open(path, MMDB_MODE_MMAP, &database.db);
  const int error = errno;
  if (status != MMDB_SUCCESS) {
    if ((status == MMDB_IO_ERROR || status == MMDB_FILE_OPEN_ERROR) && error != 0)
      console_error("%s %s (%s: %s)\n", msg_geoip_open_error, path, MMDB_strerror(status),
                    std::strerror(error));
    else
      console_error("%s %s (%s)\n", msg_geoip_open_error, path, MMDB_strerror(status));
    return false;
  }
  database.open = true;
  return true;
}

void geoip_close() {
  std::unique_lock<std::shared_mutex> hold(database_lock);
  if (database.open) MMDB_close(&database.db);
  database.open = false;
}

bool geoip_active() {
  std::shared_lock<std::shared_mutex> hold(database_lock);
  return database.open;
}

site_address read_site_address(const char* name) {
  site_address a{address_kind::none, 0, 0, 0};
  if (name == nullptr) return a;
  if (std::strchr(name, ':') == nullptr) {
    if (read_ipv4(name, a.v4)) a.kind = address_kind::v4;
    return a;
  }
  in6_addr in6;
  if (::inet_pton(AF_INET6, name, &in6) != 1) return a;
  const unsigned char* b = in6.s6_addr;
  static constexpr unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(b, mapped, sizeof mapped) == 0) {
    a.kind = address_kind::v4;
    a.v4 = static_cast<uint32_t>(b[12]) << 24 | static_cast<uint32_t>(b[13]) << 16 |
           static_cast<uint32_t>(b[14]) << 8 | b[15];
    return a;
  }
  a.kind = address_kind::v6;
  a.v6_high = load_high(b);
  a.v6_low = load_high(b + 8);
  return a;
}

// What a session keeps. Country entries by the offset of their data record, since many
// networks share one record: open addressing, at most half full; a record met when it
// is full is read from the database each time. Country entries by network: one slot
// for each of a power of two of networks (a later network in the same slot takes it
// over), each slot (key + 1) << 8 | entry, 0 when empty; the key of an IPv4 /24 is
// 2^48 + its number, of an IPv6 /48 its number.
namespace {

constexpr int offset_slot_bits = 13;
constexpr int offset_slot_count = 1 << offset_slot_bits;
constexpr int network_bits_least = 8;
constexpr int network_bits_most = 17;
constexpr int entry_bits = 8;
static_assert(country_count <= 1 << entry_bits, "an entry fits its bits of a network slot");

struct offset_slot {
  uint32_t offset_plus_one;  // 0: empty
  int row;
};

}  // namespace

struct geoip_memory {
  offset_slot offsets[offset_slot_count];
  int offsets_cached;
  std::unique_ptr<uint64_t[]> networks;  // made at the first network kept or asked for
  int network_bits;                      // of the slot count
  bool networks_failed;                  // no memory for them: none kept
};

namespace {

unsigned offset_home(uint32_t offset) {
  return (offset * 0x9E3779B1u) >> (32 - offset_slot_bits);
}

int country_row(geoip_memory* memory, const MMDB_lookup_result_s& result) {
  if (!result.found_entry) return 0;
  if (memory == nullptr) return read_country_row(result.entry);
  const uint32_t offset = result.entry.offset;
  for (unsigned at = offset_home(offset);; at = (at + 1) & (offset_slot_count - 1)) {
    offset_slot& slot = memory->offsets[at];
    if (slot.offset_plus_one == offset + 1u) return slot.row;
    if (slot.offset_plus_one == 0) {
      const int row = read_country_row(result.entry);
      if (2 * (memory->offsets_cached + 1) <= offset_slot_count && offset != UINT32_MAX) {
        slot = {offset + 1u, row};
        ++memory->offsets_cached;
      }
      return row;
    }
  }
}

// Looks the address up: its country row and the depth of the network that answered.
// False when the database is closed or the lookup fails (the caller's row is then 0).
bool look_up(geoip_session& session, const sockaddr* address, int& row, int& bits) {
  if (!database.open) return false;
  ++session.lookups;
  int error = MMDB_SUCCESS;
  const MMDB_lookup_result_s result = MMDB_lookup_sockaddr(&database.db, address, &error);
  if (error != MMDB_SUCCESS) return false;
  row = country_row(session.memory.get(), result);
  bits = result.netmask;
  return true;
}

uint64_t* network_slot(geoip_session& session, uint64_t key) {
  geoip_memory* memory = session.memory.get();
  if (memory == nullptr || memory->networks_failed) return nullptr;
  if (memory->networks == nullptr) {
    memory->networks.reset(new (std::nothrow) uint64_t[size_t{1} << memory->network_bits]());
    if (memory->networks == nullptr) {
      memory->networks_failed = true;
      return nullptr;
    }
  }
  return &memory->networks[(key * 0x9E3779B97F4A7C15ull) >> (64 - memory->network_bits)];
}

// The entry kept for the network of key, or -1.
int known_network(geoip_session& session, uint64_t key) {
  const uint64_t* slot = network_slot(session, key);
  if (slot == nullptr || *slot >> entry_bits != key + 1) return -1;
  return static_cast<int>(*slot & ((1u << entry_bits) - 1));
}

void keep_network(geoip_session& session, uint64_t key, int row) {
  uint64_t* slot = network_slot(session, key);
  if (slot != nullptr) *slot = (key + 1) << entry_bits | static_cast<uint64_t>(row);
}

}  // namespace

geoip_session::geoip_session(size_t addresses) : hold(database_lock) {
  int bits = network_bits_least;
  while (bits < network_bits_most && (size_t{1} << bits) < addresses) ++bits;
  memory.reset(new (std::nothrow) geoip_memory());
  if (memory != nullptr) memory->network_bits = bits;
}

geoip_session::~geoip_session() = default;

int geoip_country_v4(geoip_session& session, uint32_t address) {
  if (session.v4_known && address >= session.v4_first && address <= session.v4_last)
    return session.v4_row;
  const uint64_t key = uint64_t{1} << 48 | address >> 8;
  const int known = known_network(session, key);
  if (known >= 0) return known;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  int row = 0, bits = 0;
  if (!look_up(session, reinterpret_cast<const sockaddr*>(&sa), row, bits)) return 0;
  // In an IPv6 database the IPv4 space lies below ::/96 and the depth counts from the
  // root; an answer above that depth holds all of the IPv4 space.
  if (database.db.metadata.ip_version == 6) bits = bits >= 96 ? bits - 96 : 0;
  if (bits <= 24) keep_network(session, key, row);
  const uint32_t host_mask = bits >= 32 ? 0 : (UINT32_MAX >> bits);
  session.v4_known = true;
  session.v4_first = address & ~host_mask;
  session.v4_last = address | host_mask;
  session.v4_row = row;
  return row;
}

int geoip_country_v6(geoip_session& session, uint64_t high, uint64_t low) {
  if (session.v6_known && (high & session.v6_mask_high) == session.v6_net_high &&
      (low & session.v6_mask_low) == session.v6_net_low)
    return session.v6_row;
  const uint64_t key = high >> 16;
  const int known = known_network(session, key);
  if (known >= 0) return known;
  sockaddr_in6 sa{};
  sa.sin6_family = AF_INET6;
  for (int i = 0; i < 8; ++i) {
    sa.sin6_addr.s6_addr[i] = static_cast<unsigned char>(high >> (56 - 8 * i));
    sa.sin6_addr.s6_addr[8 + i] = static_cast<unsigned char>(low >> (56 - 8 * i));
  }
  int row = 0, bits = 0;
  if (!look_up(session, reinterpret_cast<const sockaddr*>(&sa), row, bits)) return 0;
  if (bits <= 48) keep_network(session, key, row);
  if (bits > 128) bits = 128;
  session.v6_mask_high = bits == 0 ? 0 : bits >= 64 ? UINT64_MAX : ~(UINT64_MAX >> bits);
  session.v6_mask_low = bits <= 64 ? 0 : bits == 128 ? UINT64_MAX : ~(UINT64_MAX >> (bits - 64));
  session.v6_net_high = high & session.v6_mask_high;
  session.v6_net_low = low & session.v6_mask_low;
  session.v6_known = true;
  session.v6_row = row;
  return row;
}
