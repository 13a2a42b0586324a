// The site walk of the month summary, in one part or several. A part walks a range of
// buckets into slots and country sums of its own; the merge takes the parts' selections
// in bucket order, a later part first on ties (its entries come later in the table), and
// adds the parts' country sums in part order. Counts and files are integers, whose sums
// do not depend on the order; the byte totals are doubles, which do not either as long
// as every value is a whole number and the magnitudes of all of them, the country
// table's starting values included, add up to no more than 2^53, so that every partial
// sum is exact. Each part checks that for its sites; otherwise the sums are made again
// in table order on one thread.
#include "summary/site_walk.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "lang/codes.h"
#include "stats/table_walk.h"
#include "stats/tallies.h"
#include "summary/geoip.h"

int site_walk_threads = 1;

namespace {

constexpr int bucket_groups = hash_buckets / walk_lanes;
static_assert(site_parts_max <= bucket_groups, "every part has a group of chains");

// Whole numbers of at most this magnitude are exact doubles, and so are their sums.
constexpr double exact_limit = 9007199254740992.0;  // 2^53
constexpr uint64_t exact_total = 9007199254740992ull;

struct country_sum {
  uint64_t count;
  uint64_t files;
  double bytes;
};

// One part of the walk, on cache lines of its own.
struct alignas(64) site_part {
  int first_bucket;
  int end_bucket;
  top_selection<hnode> selection;
  country_sum sums[country_count];
  bool exact;          // the sites' bytes are whole numbers whose magnitudes add up within 2^53
  uint64_t magnitude;  // their magnitudes' total while exact
};

site_part parts_of_walk[site_parts_max];

// The parts' slots, one run of slot_count after the other; grown to the largest walk
// and kept for the life of the process.
hnode** part_slots = nullptr;
size_t part_slot_capacity = 0;

bool fit_part_slots(size_t needed) {
  if (needed <= part_slot_capacity) return true;
  hnode** grown = new (std::nothrow) hnode*[needed];
  if (grown == nullptr) return false;
  delete[] part_slots;
  part_slots = grown;
  part_slot_capacity = needed;
  return true;
}

// Adds a site to a country row (a country_entry or a part's country_sum).
template <typename Sum>
inline void add_site(Sum& sum, const hnode* n) {
  sum.count += n->count;
  sum.files += n->files;
  sum.bytes += n->bytes;
}

// false once a byte value is not a whole number of magnitude within the limit, or the
// magnitudes of the values seen exceed it together.
inline bool add_magnitude(uint64_t& total, double value) {
  const double magnitude = value < 0 ? -value : value;
  if (!(magnitude <= exact_limit)) return false;
  const uint64_t whole = static_cast<uint64_t>(magnitude);
  if (static_cast<double>(whole) != magnitude) return false;
  total += whole;  // both at most 2^53: no overflow
  return total <= exact_total;
}

// An IPv4 site of a part, kept to be looked up with the part's others in ascending
// order of address, which takes the database's tree in order and places the sites of
// one network side by side.
struct v4_site {
  uint32_t address;
  uint64_t count;
  uint64_t files;
  double bytes;
};

// How a walk finds the country of a site: with no session by the domain rule, with
// one by the database for names that are addresses, IPv4 ones kept in later when it is
// given (and there is memory for them).
struct site_countries {
  geoip_session* session;
  std::vector<v4_site>* later;
};

bool keep_for_later(std::vector<v4_site>& later, uint32_t address, const hnode* n) {
  try {
    later.push_back({address, n->count, n->files, n->bytes});
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

template <typename Sum>
inline void add_to_country(Sum* sums, const site_countries& by, const hnode* n) {
  if (by.session == nullptr) {
    add_site(sums[country_index(n->name)], n);
    return;
  }
  const site_address a = read_site_address(n->name);
  int row;
  if (a.kind == address_kind::v4) {
    if (by.later != nullptr && keep_for_later(*by.later, a.v4, n)) return;
    row = geoip_country_v4(*by.session, a.v4);
  } else if (a.kind == address_kind::v6) {
    row = geoip_country_v6(*by.session, a.v6_high, a.v6_low);
  } else {
    row = country_index(n->name);
  }
  add_site(sums[row], n);
}

// The kept IPv4 sites in ascending order of address: a radix sort by three 11-bit
// digits, lowest first; std::sort when its second array cannot be had.
constexpr int digit_bits = 11;
constexpr int digit_values = 1 << digit_bits;
constexpr int digit_count = 3;
inline unsigned digit(uint32_t address, int d) {
  return (address >> (digit_bits * d)) & (digit_values - 1);
}

void sort_by_address(std::vector<v4_site>& sites) {
  std::unique_ptr<v4_site[]> scratch(new (std::nothrow) v4_site[sites.size()]);
  if (scratch == nullptr) {
    std::sort(sites.begin(), sites.end(),
              [](const v4_site& a, const v4_site& b) { return a.address < b.address; });
    return;
  }
  std::vector<uint32_t> start;
  try {
    start.assign(static_cast<size_t>(digit_count) * digit_values, 0);
  } catch (const std::bad_alloc&) {
    std::sort(sites.begin(), sites.end(),
              [](const v4_site& a, const v4_site& b) { return a.address < b.address; });
    return;
  }
  for (const v4_site& site : sites)
    for (int d = 0; d < digit_count; ++d) ++start[d * digit_values + digit(site.address, d)];
  for (int d = 0; d < digit_count; ++d) {
    uint32_t at = 0;
    for (int k = 0; k < digit_values; ++k) {
      const uint32_t n = start[d * digit_values + k];
      start[d * digit_values + k] = at;
      at += n;
    }
  }
  v4_site* from = sites.data();
  v4_site* to = scratch.get();
  for (int d = 0; d < digit_count; ++d) {
    uint32_t* place = &start[d * digit_values];
    for (size_t i = 0; i < sites.size(); ++i) to[place[digit(from[i].address, d)]++] = from[i];
    std::swap(from, to);
  }
  // An odd number of passes leaves the order in the second array.
  std::copy(from, from + sites.size(), sites.data());
}

// Adds the kept IPv4 sites, in ascending order of address, through a session of their
// own: in that order the sites of one /24 come one after the other, so a few slots
// keep its answer.
template <typename Sum>
void add_later_sites(Sum* sums, std::vector<v4_site>& later) {
  sort_by_address(later);
  geoip_session session;
  for (const v4_site& site : later) {
    Sum& sum = sums[geoip_country_v4(session, site.address)];
    sum.count += site.count;
    sum.files += site.files;
    sum.bytes += site.bytes;
  }
}

// The walk of buckets first to end - 1: the selection (when select) and the country
// sums into sums (when sum, and with check_exact noting whether the byte sums are
// exact).
template <bool select, bool sum, bool check_exact, typename Sum>
void walk_range(const hnode_table& table, int first, int end, top_selection<hnode>& selection,
                Sum* sums, const site_countries& by, bool& exact, uint64_t& magnitude) {
  walk_buckets<sum>(table, first, end, [&](hnode* n) {
    if (select && n->flag != flag_hidden) offer_to_selection(selection, n);
    if (sum && n->flag != flag_group) {
      add_to_country(sums, by, n);
      if (check_exact && exact) exact = add_magnitude(magnitude, n->bytes);
    }
  });
}

template <bool check_exact, typename Sum>
void walk_range(const hnode_table& table, int first, int end, bool select, bool sum,
                top_selection<hnode>& selection, Sum* sums, const site_countries& by, bool& exact,
                uint64_t& magnitude) {
  if (select && sum)
    walk_range<true, true, check_exact>(table, first, end, selection, sums, by, exact, magnitude);
  else if (select)
    walk_range<true, false, check_exact>(table, first, end, selection, sums, by, exact, magnitude);
  else if (sum)
    walk_range<false, true, check_exact>(table, first, end, selection, sums, by, exact, magnitude);
}

// A session of the country database for a walk that sums by address over about that
// many sites; none otherwise.
void open_session(std::optional<geoip_session>& session, bool by_address, size_t sites) {
  if (by_address) session.emplace(sites);
}

// The whole walk on this thread, straight into the job's slots and country_table, the
// sites added in table order.
void walk_in_one_part(const hnode_table& table, bool select, bool sum, bool by_address,
                      top_selection<hnode>& selection) {
  bool exact = true;
  uint64_t magnitude = 0;
  std::optional<geoip_session> session;
  open_session(session, sum && by_address, table.index.used);
  const site_countries by{session ? &*session : nullptr, nullptr};
  walk_range<false>(table, 0, hash_buckets, select, sum, selection, country_table, by, exact,
                    magnitude);
}

struct part_walk {
  const hnode_table* table;
  bool select;
  bool sum;
  bool by_address;
  size_t part_sites;  // about how many sites a part holds
};

// A part's sums go to the country table only when they are exact, in which case the
// order of its adds does not matter: its IPv4 addresses are looked up after the walk,
// in ascending order.
void walk_part(const part_walk& walk, site_part& part) {
  const bool by_address = walk.sum && walk.by_address;
  std::optional<geoip_session> session;
  open_session(session, by_address, walk.part_sites);
  std::vector<v4_site> later;
  if (session) {
    try {
      later.reserve(walk.part_sites);
    } catch (const std::bad_alloc&) {
      // grown as the sites come, or looked up as met
    }
  }
  const site_countries by{session ? &*session : nullptr, session ? &later : nullptr};
  walk_range<true>(*walk.table, part.first_bucket, part.end_bucket, walk.select, walk.sum,
                   part.selection, part.sums, by, part.exact, part.magnitude);
  session.reset();  // a thread holds one session at a time
  if (by_address) add_later_sites(part.sums, later);
}

// The parts' selections as one: parts in bucket order, on equal counts the later part's
// entry first, as the walk in table order places it.
int merge_selections(int parts, hnode** slots, int n) {
  int head[site_parts_max] = {};
  int filled = 0;
  while (filled < n) {
    int best = -1;
    uint64_t best_count = 0;
    for (int k = 0; k < parts; ++k) {
      const top_selection<hnode>& s = parts_of_walk[k].selection;
      if (head[k] == s.filled) continue;
      const uint64_t count = s.slots[head[k]]->count;
      if (best < 0 || count >= best_count) {
        best = k;
        best_count = count;
      }
    }
    if (best < 0) break;
    slots[filled++] = parts_of_walk[best].selection.slots[head[best]++];
  }
  return filled;
}

// true when the parts' byte sums added to country_table give the sums of the walk in
// table order.
bool part_sums_exact(int parts) {
  uint64_t magnitude = 0;
  for (const country_entry& entry : country_table) {
    // A row starting at -0 stays there in table order, not when a part's +0 is added.
    if (entry.bytes == 0 && std::signbit(entry.bytes)) return false;
    if (!add_magnitude(magnitude, entry.bytes)) return false;
  }
  for (int k = 0; k < parts; ++k) {
    const site_part& part = parts_of_walk[k];
    if (!part.exact) return false;
    magnitude += part.magnitude;  // each at most 2^53: no overflow
    if (magnitude > exact_total) return false;
  }
  return true;
}

}  // namespace

int site_walk_parts(size_t entries, int threads) {
  if (threads < 2 || entries < site_split_entries) return 1;
  size_t parts = entries / site_part_entries;
  if (parts > static_cast<size_t>(threads)) parts = static_cast<size_t>(threads);
  if (parts > static_cast<size_t>(site_parts_max)) parts = site_parts_max;
  return parts < 1 ? 1 : static_cast<int>(parts);
}

void walk_sites(const hnode_table& table, site_walk_job& job, int parts) {
  const bool select = job.slot_count > 0;
  const bool sum = job.sum_countries;
  const bool by_address = job.by_address;
  top_selection<hnode> selection = start_selection(job.slots, select ? job.slot_count : 0);
  job.filled = 0;
  if (!select && !sum) return;
  if (parts > site_parts_max) parts = site_parts_max;
  if (parts < 1) parts = 1;
  // With the database a walk in one part is made as one part of a split walk too, so
  // that its IPv4 sites are looked up in address order.
  bool split = parts > 1 || (sum && by_address);
  if (split && select && !fit_part_slots(static_cast<size_t>(parts) * job.slot_count)) {
    parts = 1;
    split = false;
  }
  if (!split) {
    walk_in_one_part(table, select, sum, by_address, selection);
    job.filled = selection.filled;
    return;
  }

  for (int k = 0; k < parts; ++k) {
    site_part& part = parts_of_walk[k];
    part.first_bucket = k * bucket_groups / parts * walk_lanes;
    part.end_bucket = (k + 1) * bucket_groups / parts * walk_lanes;
    part.selection = start_selection(select ? part_slots + static_cast<size_t>(k) * job.slot_count
                                            : nullptr,
                                     select ? job.slot_count : 0);
    for (country_sum& s : part.sums) s = {0, 0, 0.0};
    part.exact = true;
    part.magnitude = 0;
  }
  const part_walk walk{&table, select, sum, by_address, table.index.used / static_cast<size_t>(parts)};
  std::thread helpers[site_parts_max];
  for (int k = 1; k < parts; ++k) {
    try {
      helpers[k] = std::thread(walk_part, std::cref(walk), std::ref(parts_of_walk[k]));
    } catch (const std::exception&) {
      // walked below
    }
  }
  walk_part(walk, parts_of_walk[0]);
  for (int k = 1; k < parts; ++k) {
    if (helpers[k].joinable())
      helpers[k].join();
    else
      walk_part(walk, parts_of_walk[k]);
  }

  if (select) job.filled = merge_selections(parts, job.slots, job.slot_count);
  if (!sum) return;
  if (part_sums_exact(parts)) {
    for (int k = 0; k < parts; ++k)
      for (int row = 0; row < country_count; ++row) {
        const country_sum& part_sum = parts_of_walk[k].sums[row];
        country_entry& entry = country_table[row];
        entry.count += part_sum.count;
        entry.files += part_sum.files;
        entry.bytes += part_sum.bytes;
      }
  } else {
    top_selection<hnode> none = start_selection<hnode>(nullptr, 0);
    walk_in_one_part(table, false, true, by_address, none);
  }
}
