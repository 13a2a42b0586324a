// Synthetic access-log generator for the benchmark: writes combined-format lines
// to standard output. Everything it draws comes from its own xoshiro256** stream
// seeded through splitmix64, so one seed gives the same bytes with any compiler or
// C++ library (no <random> distributions are used). Times never go backwards and
// cover every hour of every day of the chosen months; the number of distinct hosts
// is exactly the one requested.
//
// With --wide the requests carry long query strings, most lines bring a referrer
// of their own and every client sends an agent string of its own version.
// With --ipv4 every host is an IPv4 address (else about 55 in 100 are).
// With --replicate FILE the log is built from a real one instead: FILE is copied
// --copies times into one month, each copy in its own slice of it (its times moved
// and stretched into the slice, order kept) and with its sites renamed, so that the
// copies share URLs, referrers and agents but not their clients. No random numbers
// are drawn there; the bytes depend on FILE and the arguments only.
//
// Build: g++ -O2 -std=c++17 -o gen_log gen_log.cpp
// Usage: gen_log [--lines N] [--sites N|all] [--urls N] [--months N]
//                [--start YYYY-MM] [--seed S] [--wide] [--ipv4]
//        gen_log --replicate FILE [--copies N] [--start YYYY-MM]

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "splitmix64.h"

namespace {

// ---- random numbers ------------------------------------------------------

struct Rng {
    uint64_t s[4];
    explicit Rng(uint64_t seed) {
        for (auto& w : s) w = splitmix64(seed);
    }
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t next() {
        const uint64_t result = rotl(s[1] * 5, 7) * 9;
        const uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }
    // Uniform in [0, 1) with 53 bits.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    // Uniform in [0, n) by multiply-high (n > 0).
    uint64_t below(uint64_t n) { return uint64_t((unsigned __int128)next() * n >> 64); }
    bool chance(double p) { return unit() < p; }
};

// Stateless mixing of a number, used where a property must be a pure function
// of an index (a host's name, a URL's size), independent of draw order.
uint64_t mix64(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// A bijection on 24-bit values (xor-shift and odd multiply, both invertible mod 2^24).
uint32_t perm24(uint32_t x) {
    const uint32_t m = 0xffffffu;
    x &= m;
    x ^= x >> 12;
    x = (x * 0x9e3779u) & m;  // odd multiplier
    x ^= x >> 11;
    x = (x * 0x5bd1e9u) & m;
    x ^= x >> 13;
    return x;
}

// Picks an index by weight from a small table.
template <size_t N>
size_t pick_weighted(Rng& rng, const int (&weights)[N]) {
    int total = 0;
    for (int w : weights) total += w;
    int r = int(rng.below(uint64_t(total)));
    for (size_t i = 0; i < N; ++i) {
        if (r < weights[i]) return i;
        r -= weights[i];
    }
    return N - 1;
}

// ---- vocabulary ----------------------------------------------------------

const char* const kWords[] = {
    "alpha", "river", "stone", "cloud", "garden", "winter", "summer", "market", "silver", "forest",
    "harbor", "orbit", "pixel", "signal", "copper", "meadow", "planet", "rocket", "violet", "anchor",
    "bridge", "canyon", "delta", "ember", "falcon", "glacier", "horizon", "island", "jungle", "kettle",
    "lantern", "mosaic", "nebula", "oasis", "prairie", "quartz", "ripple", "saddle", "tundra", "utopia",
    "valley", "willow", "yonder", "zephyr", "amber", "breeze", "cobalt", "dune", "echo", "fjord",
    "granite", "hollow", "indigo", "jasper", "kiln", "lagoon", "marble", "nectar", "onyx", "pebble",
    "recipe", "manual", "pricing", "contact", "support", "careers", "history", "weather", "travel", "music",
};
constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

const char* const kSections[] = {"products", "news", "docs", "about", "shop", "events",
                                 "team", "faq", "gallery", "archive", "services", "press"};
constexpr size_t kSectionCount = sizeof(kSections) / sizeof(kSections[0]);

struct Tld {
    const char* suffix;  // what follows the domain word, e.g. "co.uk"
    int weight;
};
// Country codes, generic domains and a few suffixes no country table knows.
const Tld kTlds[] = {
    {"com", 300}, {"net", 200}, {"org", 60}, {"edu", 40}, {"gov", 8},   {"mil", 3},
    {"de", 80},   {"co.uk", 35}, {"ac.uk", 15}, {"fr", 40}, {"ne.jp", 20}, {"co.jp", 12},
    {"com.br", 30}, {"it", 20}, {"nl", 20},  {"se", 10},  {"com.au", 18}, {"ca", 18},
    {"ru", 18},   {"pl", 10},   {"es", 12},  {"ch", 10},  {"at", 8},    {"be", 8},
    {"dk", 6},    {"fi", 6},    {"no", 6},   {"cz", 6},   {"com.mx", 8}, {"com.ar", 5},
    {"co.in", 10}, {"com.cn", 8}, {"co.kr", 8}, {"us", 6},  {"info", 10}, {"biz", 5},
    {"co.za", 4}, {"ie", 4},    {"pt", 5},   {"gr", 4},   {"hu", 4},    {"tw", 4},
    {"xyz", 6},   {"zz", 4},    {"local", 4}, {"lan", 3}, {"invalid", 2}, {"corp", 2},
};
constexpr size_t kTldCount = sizeof(kTlds) / sizeof(kTlds[0]);

const char* const kProviders[] = {
    "kabelnetz", "datalink", "fibreline", "nordnet", "metrocom", "uninet", "westlink", "citynet",
    "skyline", "globalweb", "bluewave", "redpoint", "telcoone", "fastlane", "hostworks", "openwire",
    "ridgecom", "lakeside", "pinetree", "brightnet", "coastal", "highland", "sunrise", "starlink-isp",
    "uni-north", "tech-uni", "citylib", "mediahaus", "agrarbank", "steelworks",
};
constexpr size_t kProviderCount = sizeof(kProviders) / sizeof(kProviders[0]);

// Prefixes of named hosts; none is a prefix of another and none starts with a
// hex digit, so that the number after it keeps every name distinct.
const char* const kHostPrefixes[] = {"pc", "ws", "client", "node", "user", "mobile", "host"};
constexpr size_t kHostPrefixCount = sizeof(kHostPrefixes) / sizeof(kHostPrefixes[0]);

struct Agent {
    const char* text;
    int weight;
    bool robot;
};
const Agent kAgents[] = {
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36", 220, false},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/119.0.0.0 Safari/537.36", 90, false},
    {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36", 80, false},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:121.0) Gecko/20100101 Firefox/121.0", 70, false},
    {"Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0", 25, false},
    {"Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0", 15, false},
    {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Safari/605.1.15", 60, false},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Mobile/15E148 Safari/604.1", 110, false},
    {"Mozilla/5.0 (iPad; CPU OS 16_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.6 Mobile/15E148 Safari/604.1", 20, false},
    {"Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.144 Mobile Safari/537.36", 80, false},
    {"Mozilla/5.0 (Linux; Android 13; SM-S918B) AppleWebKit/537.36 (KHTML, like Gecko) SamsungBrowser/23.0 Chrome/115.0.0.0 Mobile Safari/537.36", 35, false},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 Edg/120.0.2210.91", 60, false},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 OPR/106.0.0.0", 10, false},
    {"Mozilla/5.0 (Windows NT 6.1; WOW64; Trident/7.0; rv:11.0) like Gecko", 8, false},
    {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)", 4, false},
    {"Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0; .NET CLR 3.0.04506)", 3, false},
    {"Lynx/2.9.0dev.10 libwww-FM/2.14 SSL-MM/1.4.1 GNUTLS/3.7.1", 2, false},
    {"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", 40, true},
    {"Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)", 25, true},
    {"Mozilla/5.0 (compatible; YandexBot/3.0; +http://yandex.com/bots)", 10, true},
    {"Mozilla/5.0 (compatible; Baiduspider/2.0; +http://www.baidu.com/search/spider.html)", 8, true},
    {"DuckDuckBot/1.1; (+http://duckduckgo.com/duckduckbot.html)", 4, true},
    {"Mozilla/5.0 (compatible; AhrefsBot/7.0; +http://ahrefs.com/robot/)", 12, true},
    {"curl/7.88.1", 6, true},
    {"Wget/1.21.3", 4, true},
    {"python-requests/2.31.0", 6, true},
    {"-", 5, true},
};
constexpr size_t kAgentCount = sizeof(kAgents) / sizeof(kAgents[0]);

// External referring sites. A few are written with capitals in the scheme or host,
// as some clients send them.
const char* const kRefSites[] = {
    "http://www.linkfarm.com",  "https://news.dailyroll.net", "http://forum.bastelecke.de",
    "https://blog.petitpoint.fr", "http://www.yamadori.co.jp", "https://portal.praiabrava.com.br",
    "http://links.universe.org", "https://www.tutorials-hub.com", "http://wiki.nordnet.de",
    "https://www.reddish.com",   "http://www.webring.net",     "https://aggregator.io",
    "HTTP://WWW.SHOUTING.COM",   "Https://Mixed.Case-Site.ORG", "http://WWW.Katalog.DE",
    "HTTPS://News.Example.CO.UK", "http://old.directory.info",  "https://mail.webmail.xyz",
};
constexpr size_t kRefSiteCount = sizeof(kRefSites) / sizeof(kRefSites[0]);
const char* const kSearchEngines[] = {
    "https://www.searchhub.com/search?q=", "https://www.findall.net/results?query=",
    "http://suche.sucher.de/?s=",          "https://duck.search.org/?q=",
    "http://search.yonder.jp/search?p=",
};
constexpr size_t kSearchEngineCount = sizeof(kSearchEngines) / sizeof(kSearchEngines[0]);

const char* const kServerHost = "www.bench-site.org";

// ---- calendar -------------------------------------------------------------

const char* const kMonthAbbrev[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return days[month - 1];
}

struct MonthSpan {
    int year, month;
    uint64_t first_second;  // offset of the month's first second from the log's start
    uint64_t seconds;
};

// ---- names ----------------------------------------------------------------

// The host of site k. Distinct k give distinct names: an IPv4 address is a
// bijective image of k, and a named host carries k as a number after a prefix.
// With ipv4 every host is an address.
void site_name(uint64_t k, uint64_t salt, bool ipv4, char* out, size_t size) {
    const uint64_t h = mix64(k ^ salt);
    if (ipv4 || h % 100 < 55) {
        // IPv4: k -> (first-octet index, 24-bit rest), both scrambled reversibly.
        static unsigned char octets[256];
        static int octet_count = 0;
        if (octet_count == 0) {
            for (int o = 1; o <= 223; ++o)
                if (o != 10 && o != 127) octets[octet_count++] = (unsigned char)o;
        }
        const uint64_t idx = k % uint64_t(octet_count);
        const uint32_t rest = uint32_t(k / uint64_t(octet_count));
        const uint32_t scrambled = perm24(rest + uint32_t(mix64(idx ^ salt)));
        const unsigned first =
            octets[(idx + mix64(scrambled ^ salt) % uint64_t(octet_count)) % uint64_t(octet_count)];
        snprintf(out, size, "%u.%u.%u.%u", first, (scrambled >> 16) & 255u, (scrambled >> 8) & 255u,
                 scrambled & 255u);
        return;
    }
    const uint64_t h2 = mix64(h);
    int tw[kTldCount];
    for (size_t i = 0; i < kTldCount; ++i) tw[i] = kTlds[i].weight;
    // Weighted TLD from the hash (a pure function of k).
    int total = 0;
    for (int w : tw) total += w;
    int r = int(h2 % uint64_t(total));
    size_t t = 0;
    for (; t + 1 < kTldCount && r >= tw[t]; ++t) r -= tw[t];
    const char* tld = kTlds[t].suffix;
    const char* prov = kProviders[(h2 >> 20) % kProviderCount];
    switch ((h2 >> 40) % 4) {
    case 0:
        snprintf(out, size, "%s%" PRIu64 ".%s.%s", kHostPrefixes[(h2 >> 50) % kHostPrefixCount], k,
                 prov, tld);
        break;
    case 1:
        snprintf(out, size, "dsl-%" PRIu64 "-%" PRIu64 "-%" PRIu64 ".dyn.%s.%s", k / 1000000,
                 k / 1000 % 1000, k % 1000, prov, tld);
        break;
    case 2:
        snprintf(out, size, "%" PRIx64 ".cable.%s.%s", k, prov, tld);
        break;
    default:
        snprintf(out, size, "proxy%" PRIu64 ".%s.%s", k, prov, tld);
        break;
    }
}

enum class UrlKind { Page, Image, Style, Script, Download, Dir, Search };

struct UrlInfo {
    std::string path;
    UrlKind kind;
    uint32_t size;  // bytes of a full answer
};

UrlInfo make_url(uint64_t r, uint64_t salt) {
    UrlInfo u;
    char buf[256];
    const uint64_t h = mix64(r * 2 + 1 + salt);
    const char* w1 = kWords[h % kWordCount];
    const char* w2 = kWords[(h >> 16) % kWordCount];
    const char* sec = kSections[(h >> 32) % kSectionCount];
    const uint64_t kind = (h >> 40) % 100;
    const uint64_t sz = mix64(h);
    if (r == 0) {
        snprintf(buf, sizeof buf, "/");
        u.kind = UrlKind::Page;
    } else if (r == 1) {
        snprintf(buf, sizeof buf, "/favicon.ico");
        u.kind = UrlKind::Image;
    } else if (r == 2) {
        snprintf(buf, sizeof buf, "/robots.txt");
        u.kind = UrlKind::Page;
    } else if (kind < 30) {
        static const char* const ext[] = {"jpg", "png", "gif", "webp"};
        snprintf(buf, sizeof buf, "/images/%s-%s-%" PRIu64 ".%s", w1, w2, r, ext[(h >> 56) % 4]);
        u.kind = UrlKind::Image;
    } else if (kind < 40) {
        snprintf(buf, sizeof buf, "/css/%s-%" PRIu64 ".css", w1, r);
        u.kind = UrlKind::Style;
    } else if (kind < 50) {
        snprintf(buf, sizeof buf, "/js/%s.%" PRIu64 ".min.js", w1, r);
        u.kind = UrlKind::Script;
    } else if (kind < 75) {
        snprintf(buf, sizeof buf, "/%s/%s-%s-%" PRIu64 ".html", sec, w1, w2, r);
        u.kind = UrlKind::Page;
    } else if (kind < 85) {
        snprintf(buf, sizeof buf, "/blog/%u/%02u/%s-%" PRIu64 "/", 2015 + unsigned(h >> 58) % 9,
                 1 + unsigned(sz % 12), w1, r);
        u.kind = UrlKind::Page;
    } else if (kind < 90) {
        static const char* const ext[] = {"zip", "tar.gz", "pdf", "mp4"};
        snprintf(buf, sizeof buf, "/download/%s-%" PRIu64 ".%s", w1, r, ext[(h >> 56) % 4]);
        u.kind = UrlKind::Download;
    } else if (kind < 95) {
        snprintf(buf, sizeof buf, "/%s/%s%" PRIu64 "/index.html", sec, w1, r);
        u.kind = UrlKind::Dir;
    } else if (kind < 97) {
        snprintf(buf, sizeof buf, "/%s/%s%%20%s-%" PRIu64 ".html", sec, w1, w2, r);
        u.kind = UrlKind::Page;
    } else {
        snprintf(buf, sizeof buf, "/cgi-bin/%s%" PRIu64 ".cgi", w1, r);
        u.kind = UrlKind::Search;
    }
    u.path = buf;
    switch (u.kind) {
    case UrlKind::Image: u.size = 800 + uint32_t(sz % 250000); break;
    case UrlKind::Style: u.size = 900 + uint32_t(sz % 60000); break;
    case UrlKind::Script: u.size = 1500 + uint32_t(sz % 120000); break;
    case UrlKind::Download: u.size = 200000 + uint32_t(sz % 40000000); break;
    default: u.size = 1200 + uint32_t(sz % 45000); break;
    }
    return u;
}

// Zipf ranks 0..n-1 with weight 1/(rank+1)^s, by binary search on the cumulative weights.
struct Zipf {
    std::vector<double> cdf;
    Zipf(size_t n, double s) : cdf(n) {
        double acc = 0;
        for (size_t i = 0; i < n; ++i) {
            acc += 1.0 / std::pow(double(i + 1), s);
            cdf[i] = acc;
        }
    }
    size_t sample(Rng& rng) const {
        const double x = rng.unit() * cdf.back();
        const size_t i = size_t(std::upper_bound(cdf.begin(), cdf.end(), x) - cdf.begin());
        return i < cdf.size() ? i : cdf.size() - 1;
    }
};

// ---- command line ---------------------------------------------------------

struct Options {
    uint64_t lines = 1000000;
    uint64_t sites = 50000;  // 0: every line a new host
    uint64_t urls = 20000;
    int months = 1;
    int start_year = 2024;
    int start_month = 3;
    uint64_t seed = 1;
    bool wide = false;
    bool ipv4 = false;  // every host an IPv4 address
    const char* replicate = nullptr;  // a real log to copy
    uint64_t copies = 100;
    bool start_given = false;
};

[[noreturn]] void usage(const char* prog) {
    fprintf(stderr,
            "usage: %s [--lines N] [--sites N|all] [--urls N] [--months N] [--start YYYY-MM] "
            "[--seed S] [--wide] [--ipv4]\n"
            "       %s --replicate FILE [--copies N] [--start YYYY-MM]\n",
            prog, prog);
    exit(2);
}

bool parse_u64(const char* s, uint64_t& out) {
    if (!s || !*s) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = strtoull(s, &end, 10);
    if (errno || *end || s[0] == '-') return false;
    out = v;
    return true;
}

Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        uint64_t n = 0;
        if (a == "--lines" && parse_u64(v, n) && n > 0) {
            o.lines = n;
        } else if (a == "--sites" && v && (std::string(v) == "all")) {
            o.sites = 0;
        } else if (a == "--sites" && parse_u64(v, n)) {
            o.sites = n;
        } else if (a == "--urls" && parse_u64(v, n) && n > 0) {
            o.urls = n;
        } else if (a == "--months" && parse_u64(v, n) && n > 0 && n <= 120) {
            o.months = int(n);
        } else if (a == "--seed" && parse_u64(v, n)) {
            o.seed = n;
        } else if (a == "--start" && v && sscanf(v, "%d-%d", &o.start_year, &o.start_month) == 2 &&
                   o.start_year >= 1970 && o.start_year <= 9000 && o.start_month >= 1 &&
                   o.start_month <= 12) {
            o.start_given = true;
        } else if (a == "--wide") {
            o.wide = true;
            continue;
        } else if (a == "--ipv4") {
            o.ipv4 = true;
            continue;
        } else if (a == "--replicate" && v) {
            o.replicate = v;
        } else if (a == "--copies" && parse_u64(v, n) && n > 0 && n <= 10000) {
            o.copies = n;
        } else {
            usage(argv[0]);
        }
        ++i;
    }
    if (o.sites > o.lines) {
        fprintf(stderr, "%s: --sites %" PRIu64 " exceeds --lines %" PRIu64 "\n", argv[0], o.sites,
                o.lines);
        exit(2);
    }
    return o;
}

// ---- replicating a real log ------------------------------------------------

// Days from 1970-01-01 to the given date (proleptic Gregorian calendar).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// A real log line: its host, the text between host and date, its time in seconds
// (ignoring the zone), the zone text and the rest after the date.
struct RealLine {
    std::string host, middle, zone, rest, whole;
    int64_t time = 0;
    int year = 0, month = 0;
    bool dated = false;
};

RealLine split_real(const std::string& line) {
    RealLine r;
    r.whole = line;
    const size_t blank = line.find(' ');
    const size_t open = line.find('[');
    const size_t close = open == std::string::npos ? open : line.find(']', open);
    if (blank == std::string::npos || open == std::string::npos || close == std::string::npos ||
        open < blank)
        return r;
    unsigned d, h, mi, se;
    char mon[4] = {};
    int y;
    char zone[16] = {};
    if (sscanf(line.c_str() + open, "[%2u/%3c/%4d:%2u:%2u:%2u %15[^]]", &d, mon, &y, &h, &mi, &se,
               zone) != 7)
        return r;
    int m = 0;
    for (int i = 0; i < 12; ++i)
        if (std::strncmp(mon, kMonthAbbrev[i], 3) == 0) m = i + 1;
    if (m == 0 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59) return r;
    r.host = line.substr(0, blank);
    r.middle = line.substr(blank, open - blank);
    r.zone = zone;
    r.rest = line.substr(close + 1);
    r.time = days_from_civil(y, unsigned(m), d) * 86400 + h * 3600 + mi * 60 + se;
    r.year = y;
    r.month = m;
    r.dated = true;
    return r;
}

// The host of copy k: an IPv4 address gets its middle octets moved by k (copy 0
// keeps them), any other name the prefix "c<k>-".
std::string rename_host(const std::string& host, uint64_t k) {
    if (k == 0) return host;
    unsigned a, b, c, d;
    char tail;
    if (sscanf(host.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail) == 4 && a < 256 &&
        b < 256 && c < 256 && d < 256) {
        char buf[24];
        snprintf(buf, sizeof buf, "%u.%u.%u.%u", a, unsigned((b + k) % 256),
                 unsigned((c + k / 256) % 256), d);
        return buf;
    }
    return "c" + std::to_string(k) + "-" + host;
}

int replicate(const Options& opt, const char* prog) {
    FILE* f = fopen(opt.replicate, "r");
    if (f == nullptr) {
        fprintf(stderr, "%s: cannot open %s: %s\n", prog, opt.replicate, strerror(errno));
        return 2;
    }
    std::vector<RealLine> lines;
    std::string line;
    int c;
    while ((c = fgetc(f)) != EOF) {
        if (c == '\n') {
            lines.push_back(split_real(line));
            line.clear();
        } else {
            line += char(c);
        }
    }
    if (!line.empty()) lines.push_back(split_real(line));
    fclose(f);

    int64_t t0 = 0, t1 = 0;
    int year = opt.start_year, month = opt.start_month;
    bool any = false;
    for (const RealLine& r : lines) {
        if (!r.dated) continue;
        if (!any) {
            t0 = t1 = r.time;
            if (!opt.start_given) {
                year = r.year;
                month = r.month;
            }
            any = true;
        }
        t0 = std::min(t0, r.time);
        t1 = std::max(t1, r.time);
    }
    if (!any) {
        fprintf(stderr, "%s: %s holds no dated log line\n", prog, opt.replicate);
        return 2;
    }
    const int64_t span = t1 - t0 + 1;
    const int64_t month_seconds = int64_t(days_in_month(year, month)) * 86400;

    static char outbuf[1 << 20];
    setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
    const uint64_t copies = opt.copies;
    for (uint64_t k = 0; k < copies; ++k) {
        const int64_t slice_start = int64_t(k) * month_seconds / int64_t(copies);
        const int64_t slice = int64_t(k + 1) * month_seconds / int64_t(copies) - slice_start;
        for (const RealLine& r : lines) {
            if (!r.dated) {
                printf("%s\n", r.whole.c_str());
                continue;
            }
            const int64_t t = slice_start + (r.time - t0) * slice / span;
            printf("%s%s[%02u/%s/%04d:%02u:%02u:%02u %s]%s\n", rename_host(r.host, k).c_str(),
                   r.middle.c_str(), unsigned(t / 86400 + 1), kMonthAbbrev[month - 1], year,
                   unsigned(t / 3600 % 24), unsigned(t / 60 % 60), unsigned(t % 60),
                   r.zone.c_str(), r.rest.c_str());
        }
    }
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "%s: write error\n", prog);
        return 1;
    }
    return 0;
}

// ---- the wide shape ----------------------------------------------------------

// The agent of client h: the chosen browser's string with the version after its
// second "/" (the last when there is one only) replaced by one of the client's own,
// early enough in the string to count where agents are cut to their first characters.
std::string client_agent(const char* text, uint64_t h) {
    std::string a = text;
    size_t slash = a.find('/', a.find('/') + 1);
    if (slash == std::string::npos) slash = a.rfind('/');
    if (slash == std::string::npos || slash + 1 >= a.size() || a[slash + 1] < '0' ||
        a[slash + 1] > '9')
        return a;
    size_t end = slash + 1;
    while (end < a.size() && ((a[end] >= '0' && a[end] <= '9') || a[end] == '.')) ++end;
    char v[48];
    snprintf(v, sizeof v, "%u.%u.%u", 90 + unsigned(h % 40), unsigned(h >> 8) % 7000,
             unsigned(h >> 24) % 300);
    return a.substr(0, slash + 1) + v + a.substr(end);
}

}  // namespace

int main(int argc, char** argv) {
    const Options opt = parse_options(argc, argv);
    if (opt.replicate != nullptr) return replicate(opt, argv[0]);
    Rng rng(opt.seed);
    const uint64_t salt = mix64(opt.seed ^ 0x7a11e5eedULL);

    std::vector<MonthSpan> months;
    uint64_t total_seconds = 0;
    {
        int y = opt.start_year, m = opt.start_month;
        for (int i = 0; i < opt.months; ++i) {
            const uint64_t secs = uint64_t(days_in_month(y, m)) * 86400;
            months.push_back({y, m, total_seconds, secs});
            total_seconds += secs;
            if (++m == 13) { m = 1; ++y; }
        }
    }

    std::vector<UrlInfo> urls;
    urls.reserve(opt.urls);
    for (uint64_t r = 0; r < opt.urls; ++r) urls.push_back(make_url(r, salt));
    const Zipf url_zipf(opt.urls, 1.0);

    int agent_weights[kAgentCount];
    for (size_t i = 0; i < kAgentCount; ++i) agent_weights[i] = kAgents[i].weight;
    static const int status_weights[] = {800, 80, 50, 20, 20, 10, 20};
    static const int status_codes[] = {200, 304, 404, 301, 302, 500, 206};
    static const int method_weights[] = {950, 35, 15};
    static const char* const methods[] = {"GET", "POST", "HEAD"};

    static char outbuf[1 << 20];
    setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);

    const double mean_burst = 1.0 + 0.7 / 0.3;  // burst size is 1 + geometric(0.3)
    uint64_t introduced = 0;                    // sites that have appeared so far
    uint64_t line = 0;
    size_t month_index = 0;
    char host[96], referrer[512], request[400];

    while (line < opt.lines) {
        const uint64_t lines_left = opt.lines - line;
        // A burst: one client fetching a page and what it pulls in, within one second.
        uint64_t burst = 1;
        while (burst < 20 && rng.chance(0.7)) ++burst;
        burst = std::min(burst, lines_left);

        uint64_t site = 0;
        bool every_line_new = opt.sites == 0;
        if (!every_line_new) {
            const uint64_t need = opt.sites - introduced;
            const double bursts_left = std::max(1.0, double(lines_left) / mean_burst);
            bool fresh = need > 0 && (rng.unit() < double(need) / bursts_left || introduced == 0);
            if (!fresh && lines_left - std::min(burst, lines_left) < need) {
                // Not enough lines left for the sites still to come: shrink or go fresh.
                if (lines_left > need) burst = lines_left - need;
                else fresh = true;
            }
            if (fresh) {
                burst = std::min(burst, lines_left - (need - 1));
                site = introduced++;
            } else {
                const double u = rng.unit();
                site = std::min(introduced - 1, uint64_t(double(introduced) * u * u));
            }
            site_name(site, salt, opt.ipv4, host, sizeof host);
        }

        // Second of the burst: its first line's share of the whole span.
        const uint64_t t = line * total_seconds / opt.lines;
        while (month_index + 1 < months.size() && t >= months[month_index + 1].first_second)
            ++month_index;
        const MonthSpan& ms = months[month_index];
        const uint64_t in_month = t - ms.first_second;
        char date[40];
        snprintf(date, sizeof date, "%02u/%s/%04d:%02u:%02u:%02u +0000",
                 unsigned(in_month / 86400 + 1), kMonthAbbrev[ms.month - 1], ms.year,
                 unsigned(in_month / 3600 % 24), unsigned(in_month / 60 % 60),
                 unsigned(in_month % 60));

        const size_t agent = pick_weighted(rng, agent_weights);
        const bool robot = kAgents[agent].robot;
        size_t first_url = 0;

        for (uint64_t j = 0; j < burst; ++j) {
            if (every_line_new) site_name(line + j, salt, opt.ipv4, host, sizeof host);
            const size_t ui = url_zipf.sample(rng);
            if (j == 0) first_url = ui;
            const UrlInfo& u = urls[ui];

            // Request: method, path, sometimes a query string, protocol.
            const char* method = methods[pick_weighted(rng, method_weights)];
            const char* proto = rng.chance(0.03) ? "HTTP/1.0" : "HTTP/1.1";
            if (opt.wide) {
                snprintf(request, sizeof request,
                         "%s %s?sid=%016" PRIx64 "&utm_source=%s&utm_campaign=%s-%s-%" PRIu64
                         "&q=%s+%s+%s&page=%" PRIu64 " %s",
                         method, u.path.c_str(), rng.next(), kProviders[rng.below(kProviderCount)],
                         kWords[rng.below(kWordCount)], kWords[rng.below(kWordCount)],
                         rng.below(100000), kWords[rng.below(kWordCount)],
                         kWords[rng.below(kWordCount)], kWords[rng.below(kWordCount)],
                         1 + rng.below(50), proto);
            } else if (u.kind == UrlKind::Search || rng.chance(0.05)) {
                const uint64_t q = rng.below(4);
                if (q == 0)
                    snprintf(request, sizeof request, "%s %s?id=%" PRIu64 " %s", method,
                             u.path.c_str(), rng.below(5000), proto);
                else if (q == 1)
                    snprintf(request, sizeof request, "%s %s?q=%s+%s&page=%" PRIu64 " %s", method,
                             u.path.c_str(), kWords[rng.below(kWordCount)],
                             kWords[rng.below(kWordCount)], 1 + rng.below(9), proto);
                else if (q == 2)
                    snprintf(request, sizeof request, "%s %s?utm_source=%s&utm_medium=email %s",
                             method, u.path.c_str(), kProviders[rng.below(kProviderCount)], proto);
                else
                    snprintf(request, sizeof request, "%s %s?lang=%s %s", method, u.path.c_str(),
                             rng.chance(0.5) ? "en" : "de", proto);
            } else {
                snprintf(request, sizeof request, "%s %s %s", method, u.path.c_str(), proto);
            }

            // Status and bytes.
            int status = status_codes[pick_weighted(rng, status_weights)];
            if (status == 206 && u.kind != UrlKind::Download && u.kind != UrlKind::Image) status = 200;
            char bytes[24];
            switch (status) {
            case 200: snprintf(bytes, sizeof bytes, "%u", u.size); break;
            case 206: snprintf(bytes, sizeof bytes, "%u", u.size / unsigned(2 + rng.below(9))); break;
            case 304: snprintf(bytes, sizeof bytes, "%s", rng.chance(0.7) ? "-" : "0"); break;
            case 404: snprintf(bytes, sizeof bytes, "%u", 196 + unsigned(rng.below(320))); break;
            case 500: snprintf(bytes, sizeof bytes, "%s", rng.chance(0.5) ? "-" : "537"); break;
            default: snprintf(bytes, sizeof bytes, "%u", 228 + unsigned(rng.below(40))); break;
            }

            // Referrer: about half "-"; later lines of a burst come from the first page.
            if (robot) {
                snprintf(referrer, sizeof referrer, "-");
            } else if (opt.wide) {
                // Nearly every line a referrer of its own: searches and deep pages.
                const double p = rng.unit();
                if (p < 0.15) {
                    snprintf(referrer, sizeof referrer, "-");
                } else if (p < 0.60) {
                    snprintf(referrer, sizeof referrer, "%s%s+%s+%s&start=%" PRIu64 "&hl=%s",
                             kSearchEngines[rng.below(kSearchEngineCount)],
                             kWords[rng.below(kWordCount)], kWords[rng.below(kWordCount)],
                             kWords[rng.below(kWordCount)], 10 * rng.below(20),
                             rng.chance(0.5) ? "en" : "de");
                } else {
                    snprintf(referrer, sizeof referrer, "%s/%s/%s/%s-%" PRIu64 ".html?from=%s",
                             kRefSites[rng.below(kRefSiteCount)], kSections[rng.below(kSectionCount)],
                             kWords[rng.below(kWordCount)], kWords[rng.below(kWordCount)],
                             rng.below(100000), kWords[rng.below(kWordCount)]);
                }
            } else if (j == 0) {
                const double p = rng.unit();
                if (p < 0.60) {
                    snprintf(referrer, sizeof referrer, "-");
                } else if (p < 0.78) {
                    snprintf(referrer, sizeof referrer, "%s%s+%s",
                             kSearchEngines[rng.below(kSearchEngineCount)],
                             kWords[rng.below(kWordCount)], kWords[rng.below(kWordCount)]);
                } else if (p < 0.88) {
                    snprintf(referrer, sizeof referrer, "%s/", kRefSites[rng.below(kRefSiteCount)]);
                } else {
                    snprintf(referrer, sizeof referrer, "%s/%s/%s.html",
                             kRefSites[rng.below(kRefSiteCount)], kSections[rng.below(kSectionCount)],
                             kWords[rng.below(kWordCount)]);
                }
            } else if (rng.chance(0.45)) {
                snprintf(referrer, sizeof referrer, "-");
            } else {
                snprintf(referrer, sizeof referrer, "%s://%s%s", rng.chance(0.8) ? "https" : "http",
                         kServerHost, urls[first_url].path.c_str());
            }

            const std::string agent_text =
                opt.wide && !robot
                    ? client_agent(kAgents[agent].text, mix64((every_line_new ? line + j : site) ^ salt))
                    : std::string(kAgents[agent].text);
            printf("%s - - [%s] \"%s\" %d %s \"%s\" \"%s\"\n", host, date, request, status, bytes,
                   referrer, agent_text.c_str());
        }
        line += burst;
    }
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "%s: write error\n", argv[0]);
        return 1;
    }
    return 0;
}
