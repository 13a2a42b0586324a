// The browser list: both parts of the YAML file compiled pattern by pattern with PCRE2
// (a pattern it refuses is named and left out), tried in the file's order. Most
// patterns hold a run of literal text that every match contains; one vectorscan scan of
// the agent for all those runs leaves as candidates the patterns whose run occurs and
// those without one, and only the candidates are tried, still in the file's order, so
// the first that matches is the one the whole list in order would give. The prefilter
// is built once a part has classified its first thousand agents.
#include "agents/browser_list.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <hs/hs.h>
#include <pcre2.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>

#include <cctype>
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

// The most backtracking one match may take, and how deep it may nest: a hostile agent
// gives up the pattern (no match) instead of taking the run's time.
constexpr uint32_t match_limit = 100000;
constexpr uint32_t depth_limit = 10000;

struct family_rule {
  pcre2_code* code = nullptr;
  std::string replacement;  // empty: the first group
};

// The agents a part classifies by trying every rule in order before it builds its
// prefilter: building it costs about as much as trying the whole list on a thousand
// agents, which a month of a few hundred distinct agents never makes up for.
constexpr unsigned prefilter_after = 1000;

// One part of the list with its prefilter: the literal runs in one database (ids are
// rule numbers) and the rules without a run, which are always candidates.
struct rule_part {
  std::vector<family_rule> rules;
  std::vector<std::vector<std::string>> runs;  // each rule's runs, one of which it needs
  std::vector<bool> caseless;
  unsigned classified = 0;
  bool prefilter_tried = false;
  hs_database_t* literals = nullptr;  // null: every rule is tried
  hs_scratch_t* scratch = nullptr;
  std::vector<unsigned> always;
  std::vector<unsigned> candidates;  // reused by every classification
};

struct browser_db {
  rule_part browsers;
  rule_part systems;
  pcre2_match_data* match = nullptr;
  pcre2_match_context* context = nullptr;
};

browser_db db;

// The list freed at the end of the process, before db itself goes.
struct free_at_exit {
  ~free_at_exit();
} free_at_exit_guard;

void free_part(rule_part& part) {
  for (family_rule& r : part.rules) pcre2_code_free(r.code);
  if (part.scratch != nullptr) hs_free_scratch(part.scratch);
  if (part.literals != nullptr) hs_free_database(part.literals);
  part = rule_part{};
}

// The longest run of literal text (at least min_literal characters) that every match of
// pattern contains, or "" when it cannot be told. A run goes through a group that must
// occur once (no alternative at its top level, no quantifier that lets it be missing);
// a class, an optional or alternative group, a character made optional by a quantifier
// and any other construct end it. A pattern with an alternative at its top level, or
// with an inline option or a look-around, has none.
constexpr size_t min_literal = 3;

struct literal_scan {
  const std::string& p;
  std::string best;
  std::string run;
  bool none = false;  // no run can be told
  // The best group of alternatives each of which holds a run: one of them is in every
  // match. Scored by its shortest run.
  std::vector<std::string> any;

  void end_run() {
    if (run.size() > best.size()) best = run;
    run.clear();
  }
  // The end of the class that starts at at ("["), past its "]".
  size_t class_end(size_t at) const {
    ++at;
    if (at < p.size() && p[at] == '^') ++at;
    if (at < p.size() && p[at] == ']') ++at;
    while (at < p.size() && p[at] != ']') at += p[at] == '\\' ? 2 : 1;
    return at + 1;
  }
  // The position of the ")" that closes the group opened at at, and whether the
  // group's own level holds an alternative.
  size_t group_close(size_t at, bool& alternative) const {
    int depth = 0;
    alternative = false;
    while (at < p.size()) {
      const char c = p[at];
      if (c == '\\') {
        at += 2;
        continue;
      }
      if (c == '[') {
        at = class_end(at);
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) return at;
      if (c == '|' && depth == 1) alternative = true;
      ++at;
    }
    return p.size();
  }
  static bool optional_quantifier(const std::string& p, size_t at) {
    if (at >= p.size()) return false;
    if (p[at] == '?' || p[at] == '*') return true;
    return p[at] == '{' && at + 1 < p.size() && p[at + 1] == '0';
  }
  // Past a quantifier at at (with its lazy or possessive mark).
  static size_t after_quantifier(const std::string& p, size_t at) {
    if (at >= p.size()) return at;
    if (p[at] == '{') {
      while (at < p.size() && p[at] != '}') ++at;
      ++at;
    } else if (p[at] == '?' || p[at] == '*' || p[at] == '+') {
      ++at;
    } else {
      return at;
    }
    if (at < p.size() && (p[at] == '?' || p[at] == '+')) ++at;
    return at;
  }

  // Scans p[from, to) at one level; top tells whether an alternative there means none.
  void scan(size_t from, size_t to, bool top) {
    size_t i = from;
    while (i < to && !none) {
      const char c = p[i];
      if (c == '(') {
        size_t inner = i + 1;
        if (inner < to && p[inner] == '?') {
          if (inner + 1 < to && p[inner + 1] == ':') {
            inner += 2;
          } else {
            none = true;  // an inline option or a look-around
            return;
          }
        }
        bool alternative = false;
        const size_t close = group_close(i, alternative);
        const size_t after = close + 1;
        if (alternative && close < to && !optional_quantifier(p, after)) {
          end_run();
          alternatives(inner, close);
        } else if (alternative || optional_quantifier(p, after) || close >= to) {
          end_run();
        } else {
          scan(inner, close, false);
          if (after < to && (p[after] == '+' || p[after] == '{')) end_run();
        }
        i = after_quantifier(p, after);
        continue;
      }
      if (c == '|') {
        if (top) none = true;
        end_run();
        return;
      }
      if (c == '[') {
        end_run();
        i = after_quantifier(p, class_end(i));
        continue;
      }
      bool literal = false;
      char value = c;
      size_t next = i + 1;
      if (c == '\\') {
        if (i + 1 >= to) {
          none = true;
          return;
        }
        value = p[i + 1];
        literal = !std::isalnum(static_cast<unsigned char>(value));
        next = i + 2;
      } else {
        literal = std::strchr(".^$)]*+?{", c) == nullptr;
      }
      if (!literal) {
        end_run();
        i = after_quantifier(p, next);
        continue;
      }
      if (optional_quantifier(p, next)) {
        end_run();  // the character may be missing: it belongs to no run
      } else if (next < to && (p[next] == '+' || p[next] == '{')) {
        run.push_back(value);
        end_run();
      } else {
        run.push_back(value);
      }
      i = after_quantifier(p, next);
    }
  }

  static size_t shortest(const std::vector<std::string>& runs) {
    size_t n = runs.empty() ? 0 : runs[0].size();
    for (const std::string& r : runs) n = r.size() < n ? r.size() : n;
    return n;
  }

  // The alternatives of the group whose inside is p[from, to): kept as the best group
  // when each holds a run and the shortest beats the group kept so far.
  void alternatives(size_t from, size_t to) {
    std::vector<std::string> runs;
    size_t start = from;
    int depth = 0;
    for (size_t at = from; at <= to; ++at) {
      const char c = at < to ? p[at] : '|';
      if (at < to && c == '\\') {
        ++at;
        continue;
      }
      if (at < to && c == '[') {
        at = class_end(at) - 1;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (c != '|' || depth != 0) continue;
      literal_scan alt{p, {}, {}, false, {}};
      alt.scan(start, at, true);
      alt.end_run();
      if (alt.none || alt.best.empty()) return;
      runs.push_back(alt.best);
      start = at + 1;
    }
    if (shortest(runs) > shortest(any)) any = runs;
  }
};

// The runs of text that every match of pattern contains one of: the longest single run,
// or the best group of alternatives when its shortest run is longer; none when neither
// reaches min_literal characters.
std::vector<std::string> required_literals(const std::string& pattern) {
  literal_scan s{pattern, {}, {}, false, {}};
  s.scan(0, pattern.size(), true);
  s.end_run();
  if (s.none) return {};
  if (s.best.size() >= min_literal && s.best.size() >= literal_scan::shortest(s.any)) return {s.best};
  if (literal_scan::shortest(s.any) >= min_literal) return s.any;
  return {};
}

int add_candidate(unsigned id, unsigned long long, unsigned long long, unsigned, void* context) {
  static_cast<std::vector<unsigned>*>(context)->push_back(id);
  return 0;
}

// The prefilter of a part: false without memory or when the engine refuses the runs.
bool build_prefilter(rule_part& part) {
  const std::vector<std::vector<std::string>>& runs = part.runs;
  const std::vector<bool>& caseless = part.caseless;
  std::vector<const char*> texts;
  std::vector<size_t> lengths;
  std::vector<unsigned> flags, ids;
  for (unsigned id = 0; id < runs.size(); ++id) {
    if (runs[id].empty()) {
      part.always.push_back(id);
      continue;
    }
    for (const std::string& run : runs[id]) {
      texts.push_back(run.data());
      lengths.push_back(run.size());
      flags.push_back(HS_FLAG_SINGLEMATCH | (caseless[id] ? HS_FLAG_CASELESS : 0));
      ids.push_back(id);
    }
  }
  part.candidates.reserve(part.rules.size());
  if (texts.empty()) return false;
  hs_compile_error_t* error = nullptr;
  if (hs_compile_lit_multi(texts.data(), flags.data(), ids.data(), lengths.data(),
                           static_cast<unsigned>(texts.size()), HS_MODE_BLOCK, nullptr, &part.literals,
                           &error) != HS_SUCCESS) {
    hs_free_compile_error(error);
    part.literals = nullptr;
    return false;
  }
  if (hs_alloc_scratch(part.literals, &part.scratch) == HS_SUCCESS) return true;
  hs_free_database(part.literals);
  part.literals = nullptr;
  return false;
}

// Compiles one part of the file; false when the part is missing or not a list.
bool compile_part(const YAML::Node& root, const char* part, const char* replacement_key,
                  rule_part& out) {
  std::vector<family_rule>& rules = out.rules;
  std::vector<std::vector<std::string>>& runs = out.runs;
  std::vector<bool>& caseless = out.caseless;
  const YAML::Node list = root[part];
  if (!list || !list.IsSequence()) return false;
  for (const YAML::Node& entry : list) {
    const YAML::Node regex = entry.IsMap() ? entry["regex"] : YAML::Node();
    if (!regex || !regex.IsScalar()) return false;
    const std::string text = regex.as<std::string>();
    uint32_t options = 0;
    const YAML::Node flag = entry["regex_flag"];
    if (flag && flag.IsScalar() && flag.as<std::string>() == "i") options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options,
                                     &error, &offset, nullptr);
    if (code == nullptr) {
      PCRE2_UCHAR message[120];
      pcre2_get_error_message(error, message, sizeof message);
      console_error("%s %.200s (%s)\n", msg_pattern_skipped, text.c_str(),
                    reinterpret_cast<const char*>(message));
      continue;
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // without JIT the interpreter matches
    family_rule rule;
    rule.code = code;
    const YAML::Node replacement = entry[replacement_key];
    if (replacement && replacement.IsScalar()) rule.replacement = replacement.as<std::string>();
    rules.push_back(std::move(rule));
    runs.push_back(required_literals(text));
    caseless.push_back((options & PCRE2_CASELESS) != 0);
  }
  return true;
}

void copy_cut(char (&to)[family_size], const char* text, size_t length) {
  const size_t n = length < family_size - 1 ? length : family_size - 1;
  std::memcpy(to, text, n);
  to[n] = '\0';
}

// The family of the first rule that matches, or "Other".
void family_of(rule_part& part, std::string_view agent, char (&out)[family_size]) {
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(agent.data());
  if (!part.prefilter_tried && ++part.classified > prefilter_after) {
    part.prefilter_tried = true;
    try {
      (void)build_prefilter(part);  // without it every rule is tried, as before
    } catch (const std::bad_alloc&) {
    }
  }
  std::vector<unsigned>& candidates = part.candidates;
  if (part.literals != nullptr) {
    candidates = part.always;
    hs_scan(part.literals, agent.data(), static_cast<unsigned>(agent.size()), 0, part.scratch,
            add_candidate, &candidates);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  } else {
    candidates.resize(part.rules.size());
    for (unsigned id = 0; id < candidates.size(); ++id) candidates[id] = id;
  }
  for (const unsigned id : candidates) {
    const family_rule& r = part.rules[id];
    const int found = pcre2_match(r.code, subject, agent.size(), 0, 0, db.match, db.context);
    if (found < 0) continue;  // no match, or a limit reached
    const PCRE2_SIZE* at = pcre2_get_ovector_pointer(db.match);
    const bool has_group = found >= 2 && at[2] != PCRE2_UNSET;
    const std::string_view group =
        has_group ? agent.substr(at[2], at[3] - at[2]) : std::string_view();
    if (r.replacement.empty()) {
      if (group.empty()) continue;
      copy_cut(out, group.data(), group.size());
      return;
    }
    std::string name;
    for (size_t i = 0; i < r.replacement.size(); ++i) {
      if (r.replacement[i] == '$' && i + 1 < r.replacement.size() && r.replacement[i + 1] == '1') {
        name.append(group);
        ++i;
      } else {
        name.push_back(r.replacement[i]);
      }
    }
    copy_cut(out, name.data(), name.size());
    return;
  }
  copy_cut(out, "Other", 5);
}

}  // namespace

void browser_list_free() {
  free_part(db.browsers);
  free_part(db.systems);
  if (db.match != nullptr) pcre2_match_data_free(db.match);
  if (db.context != nullptr) pcre2_match_context_free(db.context);
  db.match = nullptr;
  db.context = nullptr;
}

namespace {

list_load load_list(const char* path, char* reason, size_t reason_size) {
  browser_list_free();
  YAML::Node root;
  const list_load read = load_pattern_file(path, root, reason, reason_size);
  if (read != list_load::loaded) return read;
  try {
    if (!root.IsMap() || !compile_part(root, "user_agent_parsers", "family_replacement", db.browsers) ||
        !compile_part(root, "os_parsers", "os_replacement", db.systems)) {
      std::snprintf(reason, reason_size, "%s", msg_list_not_a_list);
      browser_list_free();
      return list_load::damaged;
    }
  } catch (const YAML::Exception& e) {
    std::snprintf(reason, reason_size, "%s", e.what());
    browser_list_free();
    return list_load::damaged;
  }
  if (db.browsers.rules.empty() && db.systems.rules.empty()) {
    browser_list_free();
    return list_load::no_patterns;
  }
  db.match = pcre2_match_data_create(10, nullptr);
  db.context = pcre2_match_context_create(nullptr);
  if (db.match == nullptr || db.context == nullptr) {
    std::snprintf(reason, reason_size, "%s", std::strerror(ENOMEM));
    browser_list_free();
    return list_load::damaged;
  }
  pcre2_set_match_limit(db.context, match_limit);
  pcre2_set_depth_limit(db.context, depth_limit);
  return list_load::loaded;
}

}  // namespace

list_load browser_list_load(const char* path, char* reason, size_t reason_size) {
  try {
    return load_list(path, reason, reason_size);
  } catch (const std::bad_alloc&) {
    browser_list_free();
    std::snprintf(reason, reason_size, "%s", std::strerror(ENOMEM));
    return list_load::damaged;
  }
}

void browser_families(std::string_view agent, char (&browser)[family_size], char (&system)[family_size]) {
  if (db.match == nullptr) {
    copy_cut(browser, "Other", 5);
    copy_cut(system, "Other", 5);
    return;
  }
  family_of(db.browsers, agent, browser);
  family_of(db.systems, agent, system);
}

namespace {
free_at_exit::~free_at_exit() { browser_list_free(); }
}  // namespace
