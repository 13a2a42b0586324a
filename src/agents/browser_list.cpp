// The browser list: both parts of the YAML file compiled pattern by pattern with PCRE2
// (a pattern it refuses is named and left out), tried in the file's order.
#include "agents/browser_list.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <yaml-cpp/yaml.h>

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

struct browser_db {
  std::vector<family_rule> browsers;
  std::vector<family_rule> systems;
  pcre2_match_data* match = nullptr;
  pcre2_match_context* context = nullptr;
};

browser_db db;

void free_rules(std::vector<family_rule>& rules) {
  for (family_rule& r : rules) pcre2_code_free(r.code);
  rules.clear();
}

// Compiles one part of the file; false when the part is missing or not a list.
bool compile_part(const YAML::Node& root, const char* part, const char* replacement_key,
                  std::vector<family_rule>& rules) {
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
  }
  return true;
}

void copy_cut(char (&to)[family_size], const char* text, size_t length) {
  const size_t n = length < family_size - 1 ? length : family_size - 1;
  std::memcpy(to, text, n);
  to[n] = '\0';
}

// The family of the first rule that matches, or "Other".
void family_of(const std::vector<family_rule>& rules, std::string_view agent, char (&out)[family_size]) {
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(agent.data());
  for (const family_rule& r : rules) {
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
  free_rules(db.browsers);
  free_rules(db.systems);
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
  if (db.browsers.empty() && db.systems.empty()) {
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
