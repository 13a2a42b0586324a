// Language-independent parts of the lookup tables: the domain codes and keys of the
// country rows, the status-code index and the host-to-country and code-to-country
// lookups.
// No allocation and no locale use; country_index runs once per site at report time, so
// it finds a key by hashing rather than by a search over the rows.
#include "lang/codes.h"

#include <cstring>

// Entry 0 is the catch-all with the empty text (key 0); then the generic domains,
// then the two-letter codes in ascending key (alphabetical) order.
constexpr const char* const country_domains[country_count] = {
    "", "com", "edu", "gov", "int", "mil", "net", "org", "arpa", "nato", "ad", "ae",
    "af", "ag", "ai", "al", "am", "an", "ao", "aq", "ar", "as", "at", "au", "aw", "az",
    "ba", "bb", "bd", "be", "bf", "bg", "bh", "bi", "bj", "bm", "bn", "bo", "br", "bs",
    "bt", "bv", "bw", "by", "bz", "ca", "cc", "cf", "cg", "ch", "ci", "ck", "cl", "cm",
    "cn", "co", "cr", "cs", "cu", "cv", "cx", "cy", "cz", "de", "dj", "dk", "dm", "do",
    "dz", "ec", "ee", "eg", "eh", "er", "es", "et", "fi", "fj", "fk", "fm", "fo", "fr",
    "fx", "ga", "gb", "gd", "ge", "gf", "gh", "gi", "gl", "gm", "gn", "gp", "gq", "gr",
    "gs", "gt", "gu", "gw", "gy", "hk", "hm", "hn", "hr", "ht", "hu", "id", "ie", "il",
    "in", "io", "iq", "ir", "is", "it", "jm", "jo", "jp", "ke", "kg", "kh", "ki", "km",
    "kn", "kp", "kr", "kw", "ky", "kz", "la", "lb", "lc", "li", "lk", "lr", "ls", "lt",
    "lu", "lv", "ly", "ma", "mc", "md", "mg", "mh", "mk", "ml", "mm", "mn", "mo", "mp",
    "mq", "mr", "ms", "mt", "mu", "mv", "mw", "mx", "my", "mz", "na", "nc", "ne", "nf",
    "ng", "ni", "nl", "no", "np", "nr", "nt", "nu", "nz", "om", "pa", "pe", "pf", "pg",
    "ph", "pk", "pl", "pm", "pn", "pr", "pt", "pw", "py", "qa", "re", "ro", "ru", "rw",
    "sa", "sb", "sc", "sd", "se", "sg", "sh", "si", "sj", "sk", "sl", "sm", "sn", "so",
    "sr", "st", "su", "sv", "sy", "sz", "tc", "td", "tf", "tg", "th", "tj", "tk", "tm",
    "tn", "to", "tp", "tr", "tt", "tv", "tw", "tz", "ua", "ug", "uk", "um", "us", "uy",
    "uz", "va", "vc", "ve", "vg", "vi", "vn", "vu", "wf", "ws", "ye", "yt", "yu", "za",
    "zm", "zr", "zw",
};

namespace {

// Country rows by key: open addressing over a power-of-two table at most half full,
// built at compile time. Rows go in in row order and a key already present keeps its
// row, so a lookup finds the first row with that key in one or two probes.
constexpr int key_slot_bits = 9;
constexpr int key_slot_count = 1 << key_slot_bits;
static_assert(2 * country_count <= key_slot_count, "the key table stays at most half full");

struct key_slot {
  int32_t key;
  int16_t row;  // -1: empty
};

struct key_slots {
  key_slot slot[key_slot_count];
};

constexpr unsigned key_home(int32_t key) {
  return (static_cast<uint32_t>(key) * 0x9E3779B1u) >> (32 - key_slot_bits);
}

constexpr key_slots make_key_slots() {
  key_slots t{};
  for (key_slot& s : t.slot) s = {0, -1};
  for (int row = 0; row < country_count; ++row) {
    const int32_t key = row == 0 ? 0 : country_key(country_domains[row]);
    unsigned at = key_home(key);
    while (t.slot[at].row >= 0 && t.slot[at].key != key) at = (at + 1) & (key_slot_count - 1);
    if (t.slot[at].row < 0) t.slot[at] = {key, static_cast<int16_t>(row)};
  }
  return t;
}

constexpr key_slots rows_by_key = make_key_slots();

// The first row with this key; 0 when no row has it.
int row_of_key(int32_t key) {
  for (unsigned at = key_home(key);; at = (at + 1) & (key_slot_count - 1)) {
    const key_slot& slot = rows_by_key.slot[at];
    if (slot.row < 0) return 0;
    if (slot.key == key) return slot.row;
  }
}

}  // namespace

int response_index(int status) {
  if (status == 100 || status == 101) return status - 99;    // 1, 2
  if (status >= 200 && status <= 206) return status - 197;   // 3..9
  if (status >= 300 && status <= 305) return status - 290;   // 10..15
  if (status == 307) return 16;
  if (status >= 400 && status <= 417) return status - 383;   // 17..34
  if (status >= 500 && status <= 505) return status - 465;   // 35..40
  return 0;
}

int response_status(int index) {
  if (index >= 1 && index <= 2) return index + 99;
  if (index >= 3 && index <= 9) return index + 197;
  if (index >= 10 && index <= 15) return index + 290;
  if (index == 16) return 307;
  if (index >= 17 && index <= 34) return index + 383;
  if (index >= 35 && index <= 40) return index + 465;
  return 0;
}

int country_index(const char* host) {
  if (host == nullptr) return 0;
  const char* dot = std::strrchr(host, '.');
  if (dot == nullptr || dot == host) return 0;
  if (dot[1] >= '0' && dot[1] <= '9') return 0;  // numeric address
  return row_of_key(country_key(dot + 1));
}

int country_index_of_code(const char* code) {
  if (code == nullptr) return 0;
  for (int i = 0; i < 2; ++i)
    if (code[i] < 'a' || code[i] > 'z') return 0;
  if (code[2] != '\0') return 0;
  // Great Britain's addresses share the row of the hosts under .uk.
  if (code[0] == 'g' && code[1] == 'b') return row_of_key(country_key("uk"));
  return row_of_key(country_key(code));
}
