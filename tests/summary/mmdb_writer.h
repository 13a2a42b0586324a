// A small writer of the MaxMind DB format, for the country lookup tests and the
// benchmark's country database: networks with their data records go into a binary
// search tree, then the tree, the data section and the metadata are written out.
// It writes only what those need (maps, arrays, strings, unsigned numbers; record
// sizes 24, 28 and 32); overlapping networks must come less specific first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mmdb_writer {

enum : int {
  type_pointer = 1,
  type_string = 2,
  type_uint16 = 5,
  type_uint32 = 6,
  type_map = 7,
  type_uint64 = 9,
  type_array = 11,
};

// The control byte(s) of a field of the given type and size.
inline std::string control(int type, size_t size) {
  std::string out;
  const int base = type <= 7 ? type << 5 : 0;
  std::string extra;
  int low;
  if (size < 29) {
    low = static_cast<int>(size);
  } else if (size < 285) {
    low = 29;
    extra += static_cast<char>(size - 29);
  } else if (size < 65821) {
    low = 30;
    const size_t s = size - 285;
    extra += static_cast<char>(s >> 8);
    extra += static_cast<char>(s & 255);
  } else {
    low = 31;
    const size_t s = size - 65821;
    extra += static_cast<char>(s >> 16);
    extra += static_cast<char>((s >> 8) & 255);
    extra += static_cast<char>(s & 255);
  }
  out += static_cast<char>(base | low);
  if (type > 7) out += static_cast<char>(type - 7);
  return out + extra;
}

inline std::string text(const std::string& s) { return control(type_string, s.size()) + s; }

inline std::string unsigned_number(int type, uint64_t value) {
  std::string bytes;
  for (; value != 0; value >>= 8) bytes.insert(bytes.begin(), static_cast<char>(value & 255));
  return control(type, bytes.size()) + bytes;
}
inline std::string u16(uint16_t v) { return unsigned_number(type_uint16, v); }
inline std::string u32(uint32_t v) { return unsigned_number(type_uint32, v); }
inline std::string u64(uint64_t v) { return unsigned_number(type_uint64, v); }

// A map of already encoded values under text keys, in the given order.
inline std::string map(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out = control(type_map, entries.size());
  for (const auto& e : entries) out += text(e.first) + e.second;
  return out;
}

inline std::string array(const std::vector<std::string>& values) {
  std::string out = control(type_array, values.size());
  for (const std::string& v : values) out += v;
  return out;
}

// The usual record of a country database: {"country": {"iso_code": code}}.
inline std::string country_record(const std::string& iso_code) {
  return map({{"country", map({{"iso_code", text(iso_code)}})}});
}

struct database {
  int ip_version = 6;   // 6: IPv4 networks lie at ::a.b.c.d/96+n
  int record_size = 24;  // 0: the smallest that holds every record value

  // Network of the first prefix bits of a 16-byte address (or 4-byte in an IPv4
  // database) with an encoded data record.
  void insert(const uint8_t* address, int prefix, const std::string& data) {
    const int leaf = -2 - data_index(data);
    if (prefix == 0) return;  // the whole space: not needed by any user
    int node = 0;
    for (int bit = 0; bit < prefix; ++bit) {
      const int side = (address[bit >> 3] >> (7 - (bit & 7))) & 1;
      if (bit == prefix - 1) {
        nodes[node].child[side] = leaf;
        return;
      }
      int next = nodes[node].child[side];
      if (next < 0) {
        // Empty, or a wider network being split: the new node keeps its data on both sides.
        const int fill = next;
        nodes.push_back({{fill, fill}});
        next = static_cast<int>(nodes.size()) - 1;
        nodes[node].child[side] = next;
      }
      node = next;
    }
  }

  void insert_v4(uint32_t address, int prefix, const std::string& data) {
    uint8_t bytes[16] = {};
    const int at = ip_version == 6 ? 12 : 0;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(address >> (24 - 8 * i));
    insert(bytes, ip_version == 6 ? 96 + prefix : prefix, data);
  }

  void insert_v6(const uint8_t (&address)[16], int prefix, const std::string& data) {
    insert(address, prefix, data);
  }

  // The whole file. Nodes are numbered depth first from the root, as writers of the
  // format usually lay them out.
  std::string build() const {
    std::vector<int> number(nodes.size(), -1);
    std::vector<int> order;
    std::vector<int> stack{0};
    while (!stack.empty()) {
      const int n = stack.back();
      stack.pop_back();
      number[n] = static_cast<int>(order.size());
      order.push_back(n);
      for (int side = 1; side >= 0; --side)
        if (nodes[n].child[side] >= 0) stack.push_back(nodes[n].child[side]);
    }
    const uint64_t node_count = order.size();
    std::string data_section;
    std::vector<uint64_t> offsets;
    for (const std::string& d : data) {
      offsets.push_back(data_section.size());
      data_section += d;
    }
    int size = record_size;
    if (size == 0) {
      const uint64_t largest = node_count + 16 + data_section.size();
      size = largest < (1u << 24) ? 24 : largest < (1u << 28) ? 28 : 32;
    }
    auto record_value = [&](int child) -> uint64_t {
      if (child >= 0) return static_cast<uint64_t>(number[child]);
      if (child == -1) return node_count;
      return node_count + 16 + offsets[static_cast<size_t>(-2 - child)];
    };
    std::string out;
    for (int n : order) {
      const uint64_t left = record_value(nodes[n].child[0]);
      const uint64_t right = record_value(nodes[n].child[1]);
      if (size == 24) {
        put(out, left, 3);
        put(out, right, 3);
      } else if (size == 28) {
        put(out, left & 0xFFFFFF, 3);
        out += static_cast<char>(((left >> 24) & 15) << 4 | ((right >> 24) & 15));
        put(out, right & 0xFFFFFF, 3);
      } else {
        put(out, left, 4);
        put(out, right, 4);
      }
    }
    out += std::string(16, '\0');
    out += data_section;
    out += std::string("\xAB\xCD\xEFMaxMind.com", 14);
    out += map({
        {"binary_format_major_version", u16(2)},
        {"binary_format_minor_version", u16(0)},
        {"build_epoch", u64(1700000000)},
        {"database_type", text("Tallyvane-Test-Country")},
        {"description", map({{"en", text("test networks")}})},
        {"ip_version", u16(static_cast<uint16_t>(ip_version))},
        {"languages", array({text("en")})},
        {"node_count", u32(static_cast<uint32_t>(node_count))},
        {"record_size", u16(static_cast<uint16_t>(size))},
    });
    return out;
  }

 private:
  struct node {
    int child[2];  // >= 0 node, -1 empty, -2 - k data record k
  };
  std::vector<node> nodes{{{-1, -1}}};
  std::vector<std::string> data;
  std::map<std::string, int> data_of;

  int data_index(const std::string& d) {
    auto found = data_of.find(d);
    if (found != data_of.end()) return found->second;
    data.push_back(d);
    const int k = static_cast<int>(data.size()) - 1;
    data_of.emplace(d, k);
    return k;
  }

  static void put(std::string& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 255);
  }
};

}  // namespace mmdb_writer
