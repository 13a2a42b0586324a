// The robot list: the JSON file read with RapidJSON, all patterns compiled into one
// block-mode database whose matches report the lowest matching pattern; a pattern the
// engine refuses is named and left out (the numbers of the others stay).
#include "agents/robot_list.h"

#include <hs/hs.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "agents/pattern_file.h"
#include "base/console.h"
#include "lang/catalogue.h"

namespace {

// Turns the JSON list into a table of names and tags and a Hyperscan database, and answers which
// entry an agent string matches. The id compiled with a pattern is its index in patterns, so a
// result of robot_match that is not negative can go straight to robot_pattern_at. Both live in db,
// which a load empties first and fills again. A scan works in the one shared scratch, so two scans
// must not overlap.
struct robot_db {
  std::vector<robot_pattern> patterns;
  hs_database_t* database = nullptr;
  hs_scratch_t* scratch = nullptr;
};

robot_db db;

// The list freed at the end of the process, before db itself goes.
struct free_at_exit {
  ~free_at_exit();
} free_at_exit_guard;

// size must be at least 1, since size - 1 is unsigned and would wrap at 0.
void copy_cut(char* to, size_t size, std::string_view text) {
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

// Matches arrive by where they end in the agent, not by id, so the smallest is kept: 7, 3, 5
// leaves 3. Returning 0 lets the scan go on; any other value would stop it.
int lowest_match(unsigned id, unsigned long long, unsigned long long, unsigned, void* context) {
  int& lowest = *static_cast<int*>(context);
  if (lowest < 0 || static_cast<int>(id) < lowest) lowest = static_cast<int>(id);
  return 0;
}

}  // namespace

// Drops the outer anchors and the escaping backslashes: "^Foo\/" becomes "Foo/", then "Foo". A
// final "\$" keeps its dollar, because the backslash step consumes it before the anchor test can
// see it.
void robot_name_of(std::string_view pattern, char (&name)[robot_name_size]) {
  size_t n = 0;
  for (size_t i = 0; i < pattern.size() && n < robot_name_size - 1; ++i) {
    char c = pattern[i];
    if ((c == '^' && i == 0) || (c == '$' && i + 1 == pattern.size())) continue;
    if (c == '\\' && i + 1 < pattern.size()) c = pattern[++i];
    name[n++] = c;
  }
  if (n > 1 && name[n - 1] == '/') --n;
  name[n] = '\0';
}

void robot_list_free() {
  if (db.scratch != nullptr) hs_free_scratch(db.scratch);
  if (db.database != nullptr) hs_free_database(db.database);
  // Nulls both pointers, so a second call, such as the one at exit, frees nothing twice.
  db = robot_db{};
}

namespace {

list_load load_list(const char* path, char* reason, size_t reason_size) {
  robot_list_free();
  std::string text;
  const list_load read = read_pattern_file(path, text, reason, reason_size);
  if (read != list_load::loaded) return read;
  rapidjson::Document root;
  root.Parse(text.data(), text.size());
  if (root.HasParseError()) {
    std::snprintf(reason, reason_size, "%s (%zu)", rapidjson::GetParseError_En(root.GetParseError()),
                  root.GetErrorOffset());
    return list_load::damaged;
  }
  if (!root.IsArray()) {
    std::snprintf(reason, reason_size, "%s", msg_list_not_a_list);
    return list_load::damaged;
  }
  std::vector<std::string> expressions;
  for (const rapidjson::Value& entry : root.GetArray()) {
    if (!entry.IsObject() || !entry.HasMember("pattern") || !entry["pattern"].IsString()) {
      std::snprintf(reason, reason_size, "%s", msg_list_entry_without_pattern);
      robot_list_free();
      return list_load::damaged;
    }
    const rapidjson::Value& pattern = entry["pattern"];
    const std::string_view text_of(pattern.GetString(), pattern.GetStringLength());
    robot_pattern p;
    robot_name_of(text_of, p.name);
    p.kind[0] = '\0';
    if (entry.HasMember("tags") && entry["tags"].IsArray()) {
      for (const rapidjson::Value& tag : entry["tags"].GetArray()) {
        if (!tag.IsString()) continue;
        const std::string_view t(tag.GetString(), tag.GetStringLength());
        if (t == "ai-crawler") p.ai = true;
        // The first string tag with text gives the kind, while ai-crawler counts at any place:
        // "seo", "ai-crawler" gives kind "seo" and sets ai.
        if (p.kind[0] == '\0') copy_cut(p.kind, sizeof p.kind, t);
      }
    }
    // Pushed together with the expression, so one index names the same entry in both vectors.
    db.patterns.push_back(p);
    expressions.emplace_back(text_of);  // a NUL inside ends the pattern for the engine
  }
  // One database of every pattern; a pattern the engine refuses is named, left out, and
  // the rest compiled again.
  std::vector<unsigned> ids(expressions.size());
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<unsigned>(i);
  for (;;) {
    if (ids.empty()) {
      robot_list_free();
      return list_load::no_patterns;
    }
    std::vector<const char*> texts;
    for (unsigned id : ids) texts.push_back(expressions[id].c_str());
    // Without HS_FLAG_ALLOWEMPTY the engine refuses a pattern that can match empty text;
    // HS_FLAG_SINGLEMATCH limits each pattern to one report per scan.
    const std::vector<unsigned> flags(ids.size(), HS_FLAG_SINGLEMATCH | HS_FLAG_ALLOWEMPTY);
    hs_compile_error_t* error = nullptr;
    if (hs_compile_multi(texts.data(), flags.data(), ids.data(), static_cast<unsigned>(ids.size()),
                         HS_MODE_BLOCK, nullptr, &db.database, &error) == HS_SUCCESS)
      break;
    // This is a position in texts, not an id, and is negative when the error belongs to no single
    // pattern. With ids 0, 2, 3 a failure at 1 drops id 2, and 0 and 3 keep their numbers.
    const int failed = error != nullptr ? error->expression : -1;
    if (failed < 0 || static_cast<size_t>(failed) >= ids.size()) {
      std::snprintf(reason, reason_size, "%s", error != nullptr ? error->message : "");
      hs_free_compile_error(error);
      robot_list_free();
      return list_load::damaged;
    }
    console_error("%s %.200s (%s)\n", msg_pattern_skipped, texts[static_cast<size_t>(failed)],
                  error->message);
    hs_free_compile_error(error);
    ids.erase(ids.begin() + failed);
  }
  if (hs_alloc_scratch(db.database, &db.scratch) != HS_SUCCESS) {
    std::snprintf(reason, reason_size, "%s", std::strerror(ENOMEM));
    robot_list_free();
    return list_load::damaged;
  }
  return list_load::loaded;
}

}  // namespace

list_load robot_list_load(const char* path, char* reason, size_t reason_size) {
  try {
    return load_list(path, reason, reason_size);
  } catch (const std::bad_alloc&) {
    // Memory may run out with patterns half filled; freeing here leaves no list instead of part of
    // one.
    robot_list_free();
    std::snprintf(reason, reason_size, "%s", std::strerror(ENOMEM));
    return list_load::damaged;
  }
}

// Refused patterns count too, as they keep their place in the table.
int robot_pattern_count() { return static_cast<int>(db.patterns.size()); }

const robot_pattern& robot_pattern_at(int index) { return db.patterns[static_cast<size_t>(index)]; }

int robot_match(std::string_view agent) {
  // With no list loaded the answer is the same -1 as for an agent that matches nothing.
  if (db.database == nullptr) return -1;
  int lowest = -1;
  hs_scan(db.database, agent.data(), static_cast<unsigned>(agent.size()), 0, db.scratch,
          lowest_match, &lowest);
  return lowest;
}

namespace {
free_at_exit::~free_at_exit() { robot_list_free(); }
}  // namespace
