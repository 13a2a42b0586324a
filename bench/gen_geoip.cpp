// Country database generator for the benchmark: writes a MaxMind DB format file with
// a few hundred thousand networks to standard output. The IPv4 space from 1.0.0.0 to
// 223.255.255.255 is cut into aligned blocks of /13 to /24, about one in ten left out
// of the database, each other one given a real country code; some thousands of IPv6
// networks sit beside them. The records have the shape of a real country database
// (continent and country with geoname ids and names in several languages). It draws
// from its own splitmix64 stream, so a seed gives the same bytes with any compiler.
//
// Build: g++ -O2 -std=c++17 -I tests -o gen_geoip bench/gen_geoip.cpp
// Usage: gen_geoip [--seed S] > country.mmdb
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "summary/mmdb_writer.h"
#include "splitmix64.h"

namespace {

struct Country {
    const char* code;
    const char* continent;
    const char* name;
    int weight;
};

// Real codes with rough shares of the address space; GB and a few codes without a
// row of their own (XK, EU-less ones) are among them.
const Country kCountries[] = {
    {"US", "NA", "United States", 300}, {"CN", "AS", "China", 90},    {"JP", "AS", "Japan", 60},
    {"DE", "EU", "Germany", 40},        {"GB", "EU", "United Kingdom", 40},
    {"KR", "AS", "South Korea", 35},    {"BR", "SA", "Brazil", 25},   {"FR", "EU", "France", 25},
    {"CA", "NA", "Canada", 20},         {"IT", "EU", "Italy", 18},    {"NL", "EU", "Netherlands", 15},
    {"AU", "OC", "Australia", 15},      {"RU", "EU", "Russia", 15},   {"IN", "AS", "India", 12},
    {"TW", "AS", "Taiwan", 12},         {"ES", "EU", "Spain", 10},    {"SE", "EU", "Sweden", 8},
    {"MX", "NA", "Mexico", 8},          {"PL", "EU", "Poland", 7},    {"ZA", "AF", "South Africa", 5},
    {"CH", "EU", "Switzerland", 5},     {"AT", "EU", "Austria", 4},   {"BE", "EU", "Belgium", 4},
    {"NO", "EU", "Norway", 4},          {"DK", "EU", "Denmark", 3},   {"FI", "EU", "Finland", 3},
    {"AR", "SA", "Argentina", 3},       {"EG", "AF", "Egypt", 2},     {"TR", "AS", "Turkey", 3},
    {"IR", "AS", "Iran", 2},            {"VN", "AS", "Vietnam", 3},   {"ID", "AS", "Indonesia", 3},
    {"TH", "AS", "Thailand", 2},        {"SG", "AS", "Singapore", 2}, {"HK", "AS", "Hong Kong", 2},
    {"IL", "AS", "Israel", 2},          {"NZ", "OC", "New Zealand", 1}, {"IE", "EU", "Ireland", 1},
    {"PT", "EU", "Portugal", 1},        {"CZ", "EU", "Czechia", 1},   {"UA", "EU", "Ukraine", 2},
    {"RO", "EU", "Romania", 1},         {"GR", "EU", "Greece", 1},    {"HU", "EU", "Hungary", 1},
    {"CL", "SA", "Chile", 1},           {"CO", "SA", "Colombia", 1},  {"NG", "AF", "Nigeria", 1},
    {"KE", "AF", "Kenya", 1},           {"MA", "AF", "Morocco", 1},   {"XK", "EU", "Kosovo", 1},
    {"RS", "EU", "Serbia", 1},          {"ME", "EU", "Montenegro", 1}, {"SA", "AS", "Saudi Arabia", 1},
    {"AE", "AS", "United Arab Emirates", 1}, {"PK", "AS", "Pakistan", 1}, {"BD", "AS", "Bangladesh", 1},
    {"PH", "AS", "Philippines", 1},     {"MY", "AS", "Malaysia", 1},  {"LU", "EU", "Luxembourg", 1},
};
constexpr size_t kCountryCount = sizeof kCountries / sizeof kCountries[0];

std::string record_of(const Country& c, uint32_t id) {
    using namespace mmdb_writer;
    const std::string name = c.name;
    auto names = [&](const std::string& n) {
        return map({{"de", text(n)}, {"en", text(n)}, {"es", text(n)}, {"fr", text(n)},
                    {"ja", text(n)}, {"pt-BR", text(n)}, {"ru", text(n)}, {"zh-CN", text(n)}});
    };
    return map({
        {"continent", map({{"code", text(c.continent)}, {"geoname_id", u32(6255140 + id % 7)},
                           {"names", names(c.continent)}})},
        {"country", map({{"geoname_id", u32(2000000 + id)}, {"iso_code", text(c.code)},
                         {"names", names(name)}})},
    });
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: gen_geoip [--seed S] > country.mmdb\n");
            return 2;
        }
    }
    uint64_t state = seed;
    std::vector<std::string> records;
    int total_weight = 0;
    for (size_t i = 0; i < kCountryCount; ++i) {
        records.push_back(record_of(kCountries[i], static_cast<uint32_t>(i)));
        total_weight += kCountries[i].weight;
    }
    auto pick = [&]() -> const std::string& {
        int r = static_cast<int>(splitmix64(state) % static_cast<uint64_t>(total_weight));
        size_t k = 0;
        while (k + 1 < kCountryCount && r >= kCountries[k].weight) r -= kCountries[k++].weight;
        return records[k];
    };

    mmdb_writer::database db;
    db.ip_version = 6;
    db.record_size = 0;
    size_t networks = 0;
    const uint64_t end = 224ull << 24;
    for (uint64_t at = 1ull << 24; at < end;) {
        int prefix = 13 + static_cast<int>(splitmix64(state) % 12);  // /13 to /24
        while (prefix < 32 && (at & ((1ull << (32 - prefix)) - 1)) != 0) ++prefix;  // aligned
        const bool held = splitmix64(state) % 10 != 0;
        if (held) {
            db.insert_v4(static_cast<uint32_t>(at), prefix, pick());
            ++networks;
        }
        at += 1ull << (32 - prefix);
    }
    // IPv6: /32 to /48 networks below 2001::/16 to 2c0f::/16.
    for (int i = 0; i < 20000; ++i) {
        uint8_t a[16] = {};
        const uint64_t r = splitmix64(state);
        a[0] = 0x20 + static_cast<uint8_t>(r % 12);
        a[1] = static_cast<uint8_t>(r >> 8);
        a[2] = static_cast<uint8_t>(r >> 16);
        a[3] = static_cast<uint8_t>(r >> 24);
        a[4] = static_cast<uint8_t>(r >> 32);
        a[5] = static_cast<uint8_t>(r >> 40);
        const int prefix = 32 + static_cast<int>((r >> 48) % 17);
        db.insert(a, prefix, pick());
        ++networks;
    }
    const std::string bytes = db.build();
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fprintf(stderr, "gen_geoip: %zu networks, %zu bytes\n", networks, bytes.size());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
