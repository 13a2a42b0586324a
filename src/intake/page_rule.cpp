// The page rule: the page types taken from the settings once, and the test of a
// request against them.
#include "intake/page_rule.h"

#include <cstring>

#include "base/console.h"
#include "base/nlist.h"
#include "base/settings.h"
#include "lang/catalogue.h"

namespace {

constexpr const char* default_page_types[] = {"htm", "html", "php",   "asp", "aspx",
                                              "jsp", "shtml", "cgi", "pl"};

// Slot i of ext and length describe the same extension, and only the slots below count are in use;
// is_page compares the stored length before the bytes.
struct page_types {
  char ext[page_type_limit][page_type_size];
  unsigned char length[page_type_limit];
  int count;
};

constexpr page_types default_types() {
  page_types t = {};
  for (const char* type : default_page_types) {
    int n = 0;
    while (type[n] != '\0') {
      t.ext[t.count][n] = type[n];
      ++n;
    }
    t.length[t.count] = static_cast<unsigned char>(n);
    ++t.count;
  }
  return t;
}

// The default list until page_rule_setup reads the settings.
page_types types = default_types();

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length bounds text, which usually runs on into the rest of the setting's value rather than
// ending at a NUL. ".PHP" is stored as "php" with length 3.
void add_type(const char* text, size_t length) {
  if (length > 0 && text[0] == '.') {
    ++text;
    --length;
  }
  if (length == 0) return;
  // With page_type_size 16 an extension may have 15 characters, which leaves room for its NUL.
  if (length >= page_type_size || types.count == page_type_limit) {
    char shown[nlist_name_limit + 1];
    const size_t n = length < sizeof shown - 1 ? length : sizeof shown - 1;
    std::memcpy(shown, text, n);
    shown[n] = '\0';
    console_error("%s %s\n", msg_page_type_error, shown);
    return;
  }
  char* ext = types.ext[types.count];
  for (size_t i = 0; i < length; ++i) ext[i] = lower(text[i]);
  ext[length] = '\0';
  types.length[types.count] = static_cast<unsigned char>(length);
  ++types.count;
}

}  // namespace

void page_rule_setup() {
  types = default_types();
  if (page_type_list == nullptr) return;
  // A configured list replaces the defaults instead of adding to them.
  types = {};
  for (const nlist* e = page_type_list; e != nullptr; e = e->next) {
    const char* p = e->name;
    while (*p != '\0') {
      while (*p == ' ' || *p == '\t' || *p == ',') ++p;
      const char* start = p;
      while (*p != '\0' && *p != ' ' && *p != '\t' && *p != ',') ++p;
      // Separators at the end of a value leave an empty piece here ("php, " gives "php", then
      // length 0), which add_type drops.
      add_type(start, static_cast<size_t>(p - start));
    }
  }
}

bool is_page(const char* url, int status) {
  if (!((status >= 200 && status <= 299) || status == 304)) return false;
  const size_t length = std::strlen(url);
  // The extension is what follows the last '.' of the last part of the path.
  const char* dot = nullptr;
  // Searching backwards and stopping at '/' keeps a dot in a directory name from counting:
  // "/v1.2/list" has no extension and is a page.
  for (size_t i = length; i > 0; --i) {
    const char c = url[i - 1];
    if (c == '/') break;
    if (c == '.') {
      dot = url + i - 1;
      break;
    }
  }
  if (dot == nullptr) return true;
  // For "/a.html" the length is 7 and the dot is at 2, so 7 - 2 - 1 = 4.
  const size_t ext_length = static_cast<size_t>(url + length - dot - 1);
  if (ext_length == 0) return true;  // "name." has no extension
  // No stored extension is this long, and the test also keeps the copy below inside ext.
  if (ext_length >= page_type_size) return false;
  char ext[page_type_size];
  for (size_t i = 0; i < ext_length; ++i) ext[i] = lower(dot[1 + i]);
  for (int t = 0; t < types.count; ++t) {
    // ext has no terminating NUL, so equal lengths must be established before the bytes are
    // compared.
    if (types.length[t] == ext_length && std::memcmp(types.ext[t], ext, ext_length) == 0)
      return true;
  }
  return false;
}
