// The JSON and CSV exports of whole runs, checked by real tools (tests/e2e/
// check_exports.py): every JSON file validated against its schema by
// python3-jsonschema, every CSV file loaded by the sqlite3 shell, and their figures
// compared with each other and with the page. Hostile bytes from the log (invalid
// UTF-8, quotes, commas, control characters, markup) come out as valid UTF-8 by the
// exports' rule and back as they went in; both editions write the same keys; -p runs
// rewrite the month's files; OutputFormats chooses the outputs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/driver_run.h"

namespace {

using driver_e2e::data_file;
using driver_e2e::read_file;
using driver_e2e::run_dir;
using driver_e2e::run_result;

const std::string source_dir = TALLYVANE_SOURCE_DIR;

// The output of a command line run by the shell, and its exit status.
struct command_result {
  int status = -1;
  std::string out;
};

command_result run_command(const std::string& line) {
  command_result result;
  FILE* pipe = ::popen((line + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Checks every export in dir's directory out with the real tools (the page too with
// with_page); the checker's report is the failure message.
void expect_exports_check(const run_dir& dir, const std::string& out, bool with_page) {
  const command_result check =
      run_command("python3 '" + source_dir + "/tests/e2e/check_exports.py' '" + source_dir + "/docs' '" +
                  dir.path(out) + "'" + (with_page ? " --page" : ""));
  EXPECT_EQ(check.status, 0) << check.out;
}

// One value of sqlite3 over a CSV file imported as table t.
std::string sqlite_value(const std::string& csv, const std::string& query) {
  const command_result r =
      run_command("sqlite3 :memory: '.import --csv " + csv + " t' \"" + query + "\"");
  return r.status == 0 ? r.out : "sqlite3 failed: " + r.out;
}

// Lines whose names hold what a log may bring: bytes that are no UTF-8 (and one valid
// sequence), quotes, commas, a CR, a NUL, markup and a closing script tag (the record
// step cuts URLs and referrers at such characters; hosts and agents keep them).
std::string hostile_log() {
  std::string log;
  const auto line = [&log](const std::string& host, const std::string& request, const std::string& ref,
                           const std::string& agent) {
    log += host + " - - [05/Mar/2024:10:00:00 +0000] \"GET " + request + " HTTP/1.0\" 200 1000 \"" + ref +
           "\" \"" + agent + "\"\n";
  };
  line("h\xe9st\xc3\xa9.example.de", "/a%22b%2Cc</script>", "http://r.example/a", "Quote \\\"x\\\", comma");
  line("h\xe9st\xc3\xa9.example.de", "/a%22b%2Cc</script>", "http://r.example/a", "Quote \\\"x\\\", comma");
  line("x\xff\xfe.example.com", "/caf\xc3\xa9\xe9", "-", "</script><script>alert(1)</script>");
  line("cr.example.org", "/cr", "http://cr.example/\r", std::string("nul\0tail", 8));
  line("10.0.0.1", "/over\xc0\xaflong\xed\xa0\x80", "-", "Agent\xf5\x80");
  return log;
}

TEST(Exports, HostileBytesComeOutValidAndBackAsTheyWentIn) {
  run_dir dir;
  dir.put("hostile.log", hostile_log());
  dir.put("c.conf", "OutputFormats html json csv\n");
  std::filesystem::create_directories(dir.path("o"));
  const run_result r = dir.run(TALLYVANE_EN, {"-Q", "-c", "c.conf", "-o", "o", "hostile.log"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* table : {"sites", "urls", "referrers", "agents", "countries", "days", "hours", "codes"})
    EXPECT_TRUE(dir.has(std::string("o/usage_0324_") + table + ".csv")) << table;
  expect_exports_check(dir, "o", true);

  // The bytes 0xE9 and 0xFF 0xFE of the hosts as U+00E9, U+00FF and U+00FE; the valid
  // sequence C3 A9 as it is; the same in the JSON and in the database.
  const std::string json = dir.get("o/usage_0324.json");
  EXPECT_NE(json.find("\"name\":\"h\xc3\xa9st\xc3\xa9.example.de\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"name\":\"x\xc3\xbf\xc3\xbe.example.com\""), std::string::npos) << json;
  EXPECT_NE(json.find("</script><script>alert(1)</script>"), std::string::npos);
  EXPECT_EQ(sqlite_value(dir.path("o/usage_0324_sites.csv"), "SELECT hits FROM t WHERE name = 'h\xc3\xa9st\xc3\xa9.example.de'"),
            "2\n");
  EXPECT_EQ(sqlite_value(dir.path("o/usage_0324_agents.csv"),
                         "SELECT hits FROM t WHERE name = 'Quote ' || char(92, 34) || 'x' || char(92, 34) || ', comma'"),
            "2\n");
  EXPECT_EQ(sqlite_value(dir.path("o/usage_0324_agents.csv"), "SELECT hits FROM t WHERE name = 'Agent\xc3\xb5\xc2\x80'"),
            "1\n");
  EXPECT_EQ(sqlite_value(dir.path("o/usage_0324_agents.csv"),
                         "SELECT hits FROM t WHERE name = '</script><script>alert(1)</script>'"),
            "1\n");
}

// Both editions write the same JSON but for the edition's texts (response and country
// names): the keys, the numbers and the log's names are the same.
TEST(Exports, BothEditionsWriteTheSameKeysAndFigures) {
  run_dir dir;
  dir.put("access.log", data_file("driver_access.log"));
  dir.put("c.conf", "OutputFormats json\n");
  std::filesystem::create_directories(dir.path("en"));
  std::filesystem::create_directories(dir.path("de"));
  ASSERT_EQ(dir.run(TALLYVANE_EN, {"-Q", "-c", "c.conf", "-o", "en", "access.log"}).status, 0);
  ASSERT_EQ(dir.run(TALLYVANE_DE, {"-Q", "-c", "c.conf", "-o", "de", "access.log"}).status, 0);
  expect_exports_check(dir, "de", false);
  const std::vector<std::string> files = dir.files("en");
  EXPECT_EQ(files, dir.files("de"));
  std::vector<std::string> json_files;
  for (const std::string& f : files)
    if (f.size() > 5 && f.compare(f.size() - 5, 5, ".json") == 0) json_files.push_back(f);
  ASSERT_GE(json_files.size(), 2u);
  for (const std::string& f : json_files) {
    const command_result same = run_command(
        "python3 -c \"import json,sys\n"
        "def plain(d, k=None):\n"
        "  if isinstance(d, dict): return {k: plain(v, k) for k, v in d.items()}\n"
        "  if isinstance(d, list): return [plain(v, k) for v in d]\n"
        "  return None if k == 'text' else d\n"
        "en, de = (json.load(open(p)) for p in sys.argv[1:])\n"
        "for c in en['countries']['entries'] + de['countries']['entries'] if 'countries' in en else []: c['name'] = None\n"
        "sys.exit(plain(en) != plain(de))\" '" +
        dir.path("en/" + f) + "' '" + dir.path("de/" + f) + "'");
    EXPECT_EQ(same.status, 0) << f << ": " << same.out;
  }
  // Without html no page, chart or index page is written.
  for (const std::string& f : files) EXPECT_EQ(f.find(".html"), std::string::npos) << f;
  for (const std::string& f : files) EXPECT_EQ(f.find(".gif"), std::string::npos) << f;
}

// With -p the current month's exports are rewritten at each run: two runs over the
// halves of a log end in the exports of one run over the whole log.
TEST(Exports, IncrementalRunsRewriteTheMonthsFiles) {
  run_dir dir;
  const std::string log = data_file("driver_access.log");
  size_t half = log.find('\n', log.size() / 2) + 1;
  dir.put("first.log", log.substr(0, half));
  dir.put("second.log", log.substr(half));
  dir.put("whole.log", log);
  dir.put("c.conf", "OutputFormats html json csv\n");
  for (const char* out : {"one", "two"}) std::filesystem::create_directories(dir.path(out));
  ASSERT_EQ(dir.run(TALLYVANE_EN, {"-Q", "-p", "-c", "c.conf", "-o", "one", "whole.log"}).status, 0);
  ASSERT_EQ(dir.run(TALLYVANE_EN, {"-Q", "-p", "-c", "c.conf", "-o", "two", "first.log"}).status, 0);
  const std::vector<std::string> after_first = dir.files("two");
  ASSERT_EQ(dir.run(TALLYVANE_EN, {"-Q", "-p", "-c", "c.conf", "-o", "two", "second.log"}).status, 0);
  expect_exports_check(dir, "two", true);
  for (const std::string& f : dir.files("one")) {
    if (f.find(".json") == std::string::npos && f.find(".csv") == std::string::npos) continue;
    EXPECT_EQ(dir.get("two/" + f), dir.get("one/" + f)) << f;
  }
  EXPECT_NE(after_first, std::vector<std::string>{});
}

// ExportAll lists every entry that is not hidden, whatever the Top settings; the
// page keeps its top N.
TEST(Exports, ExportAllListsEveryEntryButTheHiddenOnes) {
  run_dir dir;
  dir.put("access.log", data_file("driver_access.log"));
  dir.put("c.conf", "OutputFormats html,json,csv\nExportAll yes\nTopSites 1\nTopURLs 0\nHideSite *.edu\n");
  std::filesystem::create_directories(dir.path("o"));
  ASSERT_EQ(dir.run(TALLYVANE_EN, {"-Q", "-c", "c.conf", "-o", "o", "access.log"}).status, 0);
  expect_exports_check(dir, "o", true);
  const command_result counts = run_command(
      "python3 -c \"import json,sys,glob\n"
      "for p in glob.glob(sys.argv[1] + '/usage_*.json'):\n"
      "  m = json.load(open(p))\n"
      "  s, u = m['sites'], m['urls']\n"
      "  assert s['every_entry'] and s['order'] == 'table', p\n"
      "  assert not any(e['name'].endswith('.edu') for e in s['entries']), p\n"
      "  assert len(u['entries']) == m['totals']['urls'], p\n"
      "  assert len(s['entries']) > 1, p\n"
      "\" '" + dir.path("o") + "'");
  EXPECT_EQ(counts.status, 0) << counts.out;
}

// With Visits and MissingPages, every output carries them: the JSON valid against its
// schema, the CSV files and the page agreeing with it, the days adding up to the month;
// with ExportAll every entry page and every missing page.
TEST(Exports, VisitsAndMissingPagesInEveryOutput) {
  for (const char* all : {"no", "yes"}) {
    SCOPED_TRACE(all);
    run_dir dir;
    dir.put("access.log", data_file("driver_access.log"));
    dir.put("c.conf", std::string("OutputFormats html json csv\nVisits yes\nMissingPages yes\nTopURLs 3\nExportAll ") + all + "\n");
    std::filesystem::create_directories(dir.path("o"));
    ASSERT_EQ(dir.run(TALLYVANE_EN, {"-Q", "-c", "c.conf", "-o", "o", "access.log"}).status, 0);
    expect_exports_check(dir, "o", true);
    const command_result counts = run_command(
        "python3 -c \"import json,sys,glob\n"
        "paths = glob.glob(sys.argv[1] + '/usage_*.json')\n"
        "assert paths\n"
        "for p in paths:\n"
        "  v = json.load(open(p))['visits']\n"
        "  e = v['entry_pages']\n"
        "  assert v['timeout_minutes'] == 30 and 0 < v['visitors'] <= v['visits'], p\n"
        "  assert len(e['entries']) == (e['distinct'] if sys.argv[2] == 'yes' else min(3, e['distinct'])), p\n"
        "  assert sum(x['visits'] for x in e['entries']) <= v['visits'], p\n"
        "  m = json.load(open(p))['missing_pages']\n"
        "  assert m['missing_hits'] > 0 and m['missing']['entries'], p\n"
        "\" '" + dir.path("o") + "' " + all);
    EXPECT_EQ(counts.status, 0) << counts.out;
  }
}

// Robots apart and Browsers yes on small lists: the robots and both family tables in the
// JSON (valid against the schema) and the CSV, agreeing with each other.
TEST(Exports, RobotsAndFamiliesInEveryOutput) {
  run_dir dir;
  dir.put("access.log", data_file("driver_access.log"));
  dir.put("robots.json", R"([{"pattern": "[Bb]ot", "tags": ["search-engine"]}, {"pattern": "^Lynx", "tags": ["ai-crawler"]}])");
  dir.put("regexes.yaml", "user_agent_parsers:\n  - regex: '(Mozilla)/(\\d+)'\nos_parsers:\n  - regex: '(Windows)'\n");
  dir.put("c.conf", "OutputFormats html json csv\nRobots apart\nBrowsers yes\nRobotList robots.json\n"
                    "BrowserList regexes.yaml\n");
  std::filesystem::create_directories(dir.path("o"));
  const run_result r = dir.run(TALLYVANE_EN, {"-Q", "-c", "c.conf", "-o", "o", "access.log"});
  ASSERT_EQ(r.status, 0) << r.err;
  expect_exports_check(dir, "o", false);
  const command_result counts = run_command(
      "python3 -c \"import json,sys,glob\n"
      "paths = glob.glob(sys.argv[1] + '/usage_*.json')\n"
      "assert paths\n"
      "robots = sum(json.load(open(p))['robots']['distinct'] for p in paths)\n"
      "ai = [e for p in paths for e in json.load(open(p))['robots']['entries'] if e['ai_crawler']]\n"
      "assert robots > 0 and ai and all(e['name'] == 'Lynx' for e in ai), (robots, ai)\n"
      "assert all(json.load(open(p))['browsers']['entries'] for p in paths)\n"
      "\" '" + dir.path("o") + "'");
  EXPECT_EQ(counts.status, 0) << counts.out;
}

// The bucket of a site name in the node tables: h = h * 31 + c over its bytes as signed
// characters, low 11 bits (stats/name_hash.h).
int site_bucket(const std::string& name) {
  uint32_t h = 0;
  for (char c : name) h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  return static_cast<int>(h & 2047u);
}

// On a table large enough to be written in chunks side by side, the full lists are the
// bytes of the one walk on a single processor: 70,000 sites, 16,000 of them in the
// first group of chains, so that its chunk outgrows its buffer and is finished by the
// writing thread.
TEST(Exports, FullListsWrittenInChunksAreTheOneWalksBytes) {
  run_dir dir;
  std::string log;
  log.reserve(100 * 86000);
  int crowded = 0;
  for (uint32_t i = 0; crowded < 16000 || i < 70000; ++i) {
    const std::string host = "h" + std::to_string(i) + ".example.com";
    const bool in_first_group = site_bucket(host) < 16;
    if (i >= 70000 && !in_first_group) continue;
    if (in_first_group) ++crowded;
    log += host + " - - [05/Mar/2024:10:00:00 +0000] \"GET /p" + std::to_string(i % 300) +
           " HTTP/1.0\" 200 " + std::to_string(i % 5000) + " \"-\" \"A\"\n";
  }
  dir.put("big.log", log);
  dir.put("c.conf", "OutputFormats json csv\nExportAll yes\n");
  for (const char* out : {"chunks", "one"}) std::filesystem::create_directories(dir.path(out));
  const run_result chunks = dir.run(TALLYVANE_EN, {"-Q", "-c", "c.conf", "-o", "chunks", "big.log"});
  ASSERT_EQ(chunks.status, 0) << chunks.err;
  const run_result one =
      dir.run("/usr/bin/taskset", {"-c", "0", TALLYVANE_EN, "-Q", "-c", "c.conf", "-o", "one", "big.log"});
  ASSERT_EQ(one.status, 0) << one.err;
  for (const char* f : {"usage_0324.json", "usage_0324_sites.csv", "usage_0324_urls.csv"}) {
    SCOPED_TRACE(f);
    const std::string written = dir.get(std::string("chunks/") + f);
    EXPECT_GT(written.size(), 1000u);
    EXPECT_TRUE(written == dir.get(std::string("one/") + f));
  }
  expect_exports_check(dir, "chunks", false);
}

// With ReferringSites, every output carries the referring sites: the JSON valid against
// its schema, the CSV file and the page's table agreeing with it.
TEST(Exports, ReferringSitesInEveryOutput) {
  for (const char* all : {"no", "yes"}) {
    SCOPED_TRACE(all);
    run_dir dir;
    dir.put("access.log", data_file("driver_access.log"));
    dir.put("c.conf", std::string("OutputFormats html json csv\nReferringSites yes\nTopReferrers 3\nExportAll ") +
                          all + "\n");
    std::filesystem::create_directories(dir.path("o"));
    ASSERT_EQ(dir.run(TALLYVANE_EN, {"-Q", "-c", "c.conf", "-o", "o", "access.log"}).status, 0);
    expect_exports_check(dir, "o", true);
    const command_result counts = run_command(
        "python3 -c \"import json,sys,glob\n"
        "paths = glob.glob(sys.argv[1] + '/usage_*.json')\n"
        "assert paths\n"
        "assert any(json.load(open(p))['referring_sites']['entries'] for p in paths)\n"
        "for p in paths:\n"
        "  r = json.load(open(p))['referring_sites']\n"
        "  assert len(r['entries']) == (r['distinct'] if sys.argv[2] == 'yes' else min(3, r['distinct'])), p\n"
        "  assert all('/' not in e['name'] and not e['name'].startswith('www.') for e in r['entries']), p\n"
        "\" '" + dir.path("o") + "' " + all);
    EXPECT_EQ(counts.status, 0) << counts.out;
  }
}

// A name of an export taken by a directory: the file is reported, the others and the
// page are written, and the run ends with status 2.
TEST(Exports, AnExportThatCannotBeWrittenIsReportedAndTheRestWritten) {
  run_dir dir;
  dir.put("hostile.log", hostile_log());
  dir.put("c.conf", "OutputFormats html json csv xml\n");
  std::filesystem::create_directories(dir.path("o/usage_0324.json"));
  const run_result r = dir.run(TALLYVANE_EN, {"-c", "c.conf", "-o", "o", "hostile.log"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Warning: Unknown output format 'xml' (c.conf)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("usage_0324.json: Is a directory"), std::string::npos) << r.err;
  EXPECT_TRUE(dir.has("o/usage_0324.html"));
  EXPECT_TRUE(dir.has("o/usage_0324_sites.csv"));
  EXPECT_TRUE(dir.has("o/index.json"));
  expect_exports_check(dir, "o", false);  // the index's export
}

}  // namespace
