// The country sums of the month summary: the month's sites added into the country
// table by the domain rule, or with a country database by the database for names that
// are addresses. The database path gathers the table in four parts side by side and
// looks the addresses up in ascending order on one thread.
#include "summary/country_sums.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include <cstdint>

#include "lang/codes.h"
#include "stats/model.h"
#include "stats/table_walk.h"
#include "stats/tables.h"
#include "stats/tallies.h"
#include "summary/geoip.h"
#include "summary/site_walk.h"

namespace {

void add_to_country(int row, uint64_t count, uint64_t files, double bytes) {
  country_entry& entry = country_table[row];
  entry.count += count;
  entry.files += files;
  entry.bytes += bytes;
}

// The sums of a site whose address goes to the database, kept until the addresses are
// in order.
struct v4_site {
  uint32_t address;
  uint64_t count;
  uint64_t files;
  double bytes;
};
struct v6_site {
  uint64_t high;
  uint64_t low;
  uint64_t count;
  uint64_t files;
  double bytes;
};

// The IPv4 addresses are sorted by three 11-bit digits, lowest first.
constexpr int digit_bits = 11;
constexpr int digit_values = 1 << digit_bits;
constexpr int digit_count = 3;
inline unsigned digit(uint32_t address, int d) {
  return (address >> (digit_bits * d)) & (digit_values - 1);
}

struct country_sum {
  uint64_t count;
  uint64_t files;
  double bytes;
};

// One part of the site table, gathered on a thread of its own: the sums of its host
// names by the domain rule and its addresses with their sums and digit counts. The
// database is not touched here. complete is false when the part ran out of memory;
// its sites are then summed again without gathering.
constexpr int sum_parts = 4;
static_assert(hash_buckets % (sum_parts * walk_lanes) == 0, "the parts are whole groups of chains");

struct sum_part {
  int first_bucket = 0;
  int end_bucket = 0;
  bool complete = false;
  std::vector<v4_site> v4;
  std::vector<v6_site> v6;
  uint32_t digits[digit_count][digit_values] = {};
  country_sum domains[country_count] = {};
};

void gather_part(sum_part& part) {
  try {
    part.v4.reserve(total_sites / sum_parts);  // most sites of a month of addresses are IPv4
    walk_buckets<true>(site_table, part.first_bucket, part.end_bucket, [&part](const hnode* n) {
      if (n->flag == flag_group) return;
      const site_address address = read_site_address(n->name);
      if (address.kind == address_kind::none) {
        country_sum& sum = part.domains[country_index(n->name)];
        sum.count += n->count;
        sum.files += n->files;
        sum.bytes += n->bytes;
      } else if (address.kind == address_kind::v4) {
        part.v4.push_back({address.v4, n->count, n->files, n->bytes});
        for (int d = 0; d < digit_count; ++d) ++part.digits[d][digit(address.v4, d)];
      } else {
        part.v6.push_back({address.v6_high, address.v6_low, n->count, n->files, n->bytes});
      }
    });
    part.complete = true;
  } catch (const std::bad_alloc&) {
    part.complete = false;
    std::vector<v4_site>().swap(part.v4);
    std::vector<v6_site>().swap(part.v6);
  }
}

// Sums the sites of buckets first to end - 1 as they come, each address looked up in
// table order.
void sum_buckets_directly(geoip_session& session, int first, int end) {
  walk_buckets<true>(site_table, first, end, [&session](const hnode* n) {
    if (n->flag == flag_group) return;
    const site_address address = read_site_address(n->name);
    int row;
    if (address.kind == address_kind::v4)
      row = geoip_country_v4(session, address.v4);
    else if (address.kind == address_kind::v6)
      row = geoip_country_v6(session, address.v6_high, address.v6_low);
    else
      row = country_index(n->name);
    add_to_country(row, n->count, n->files, n->bytes);
  });
}

// The complete parts' IPv4 sites in ascending order of address: a radix sort whose
// first pass reads the parts (and releases them); in place when a second array
// cannot be had.
std::vector<v4_site> sorted_v4_sites(std::vector<sum_part>& parts) {
  size_t n = 0;
  size_t start[digit_count][digit_values + 1] = {};
  for (const sum_part& part : parts) {
    if (!part.complete) continue;
    n += part.v4.size();
    for (int d = 0; d < digit_count; ++d)
      for (int k = 0; k < digit_values; ++k) start[d][k + 1] += part.digits[d][k];
  }
  for (int d = 0; d < digit_count; ++d)
    for (int k = 0; k < digit_values; ++k) start[d][k + 1] += start[d][k];

  std::vector<v4_site> sorted(n);
  for (sum_part& part : parts) {
    if (!part.complete) continue;
    for (const v4_site& s : part.v4) sorted[start[0][digit(s.address, 0)]++] = s;
    std::vector<v4_site>().swap(part.v4);
  }
  std::vector<v4_site> scratch;
  try {
    scratch.resize(n);
  } catch (const std::bad_alloc&) {
    std::sort(sorted.begin(), sorted.end(),
              [](const v4_site& a, const v4_site& b) { return a.address < b.address; });
    return sorted;
  }
  for (int d = 1; d < digit_count; ++d) {
    for (const v4_site& s : sorted) scratch[start[d][digit(s.address, d)]++] = s;
    sorted.swap(scratch);
  }
  return sorted;
}

// With a country database: names that are addresses are placed by the database, in
// ascending order of address so that neighbours share their network's answer; host
// names keep the domain rule. The parts of the table are gathered side by side (a
// part whose thread cannot be started is gathered here); only this thread looks up.
// The sums are of whole numbers, so their order does not change them.
void sum_sites_by_address() {
  geoip_session session;
  std::vector<sum_part> parts;
  try {
    parts.resize(sum_parts);
  } catch (const std::bad_alloc&) {
    sum_buckets_directly(session, 0, hash_buckets);
    return;
  }
  for (int i = 0; i < sum_parts; ++i) {
    parts[i].first_bucket = i * (hash_buckets / sum_parts);
    parts[i].end_bucket = (i + 1) * (hash_buckets / sum_parts);
  }
  std::thread helpers[sum_parts];
  for (int i = 1; i < sum_parts; ++i) {
    try {
      helpers[i] = std::thread(gather_part, std::ref(parts[i]));
    } catch (const std::exception&) {
      // gathered below
    }
  }
  gather_part(parts[0]);
  for (int i = 1; i < sum_parts; ++i) {
    if (helpers[i].joinable())
      helpers[i].join();
    else
      gather_part(parts[i]);
  }

  for (const sum_part& part : parts) {
    if (!part.complete) {
      sum_buckets_directly(session, part.first_bucket, part.end_bucket);
      continue;
    }
    for (int row = 0; row < country_count; ++row)
      add_to_country(row, part.domains[row].count, part.domains[row].files, part.domains[row].bytes);
  }

  std::vector<v6_site> v6;
  for (sum_part& part : parts) {
    if (!part.complete) continue;
    try {
      v6.insert(v6.end(), part.v6.begin(), part.v6.end());
    } catch (const std::bad_alloc&) {
      for (const v6_site& s : part.v6)  // looked up in table order
        add_to_country(geoip_country_v6(session, s.high, s.low), s.count, s.files, s.bytes);
    }
    std::vector<v6_site>().swap(part.v6);
  }
  std::sort(v6.begin(), v6.end(), [](const v6_site& a, const v6_site& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  });
  for (const v6_site& s : v6)
    add_to_country(geoip_country_v6(session, s.high, s.low), s.count, s.files, s.bytes);

  try {
    for (const v4_site& s : sorted_v4_sites(parts))
      add_to_country(geoip_country_v4(session, s.address), s.count, s.files, s.bytes);
  } catch (const std::bad_alloc&) {
    for (const sum_part& part : parts)  // looked up in table order
      if (part.complete)
        for (const v4_site& s : part.v4)
          add_to_country(geoip_country_v4(session, s.address), s.count, s.files, s.bytes);
  }
}

}  // namespace

void sum_sites_into_countries() {
  if (geoip_active()) {
    sum_sites_by_address();
    return;
  }
  site_walk_job job;
  job.sum_countries = true;
  walk_sites(site_table, job, site_walk_parts(site_table.index.used, site_walk_threads));
}
