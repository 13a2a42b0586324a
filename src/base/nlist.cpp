// Name lists and the wildcard rule that matches their patterns.
// Owns the list elements. Matching never allocates and never reads past the
// terminator of its texts.
#include "base/nlist.h"

#include <cstring>
#include <new>

#include "base/console.h"
#include "lang/catalogue.h"

nlist* new_nlist(const char* text) {
  if (text == nullptr) text = "";
  nlist* element = new (std::nothrow) nlist;
  if (element == nullptr) return nullptr;
  size_t length = strnlen(text, nlist_name_limit + 1);
  if (length > static_cast<size_t>(nlist_name_limit)) {
    console_error("[new_nlist] %s\n", msg_trunc_string);
    length = nlist_name_limit;
  }
  std::memcpy(element->name, text, length);
  element->name[length] = '\0';
  element->next = nullptr;
  return element;
}

int nlist_add(const char* text, nlist** list) {
  nlist* element = new_nlist(text);
  if (element == nullptr) return 1;
  nlist** tail = list;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = element;
  return 0;
}

void nlist_free(nlist** list) {
  nlist* element = *list;
  while (element != nullptr) {
    nlist* next = element->next;
    delete element;
    element = next;
  }
  *list = nullptr;
}

const nlist* nlist_find(const nlist* list, const char* text) {
  for (const nlist* element = list; element != nullptr; element = element->next) {
    if (pattern_match(text, element->name)) return element;
  }
  return nullptr;
}

// "*suffix": compared backwards; the text's first character is never compared, and a
// further "*" met on the way ends the comparison as a match.
static int match_suffix(const char* text, size_t text_length, const char* pattern,
                        size_t pattern_length) {
  if (text_length == 0) {
    // Nothing to compare: only a pattern whose last character is "*" accepts it.
    return pattern[pattern_length - 1] == '*' ? 1 : 0;
  }
  size_t i = pattern_length - 1;
  size_t j = text_length - 1;
  for (;;) {
    if (j == 0) return 0;
    if (pattern[i] == '*') return 1;
    if (pattern[i] != text[j]) return 0;
    --i;
    --j;
    if (i == 0) return 1;
  }
}

// "prefix*": the text must begin with the pattern's part before its first "*".
static int match_prefix(const char* text, const char* pattern) {
  if (*text == '\0') return 0;
  while (*text != '\0') {
    if (*pattern == '*') return 1;
    if (*pattern != *text) return 0;
    ++pattern;
    ++text;
  }
  return *pattern == '*' ? 1 : 0;
}

int pattern_match(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return 0;
  size_t pattern_length = std::strlen(pattern);
  if (pattern_length == 0) return 0;  // an empty pattern matches nothing
  if (pattern_length == 1 && pattern[0] == '*') return 1;
  if (pattern[0] == '*') {
    return match_suffix(text, std::strlen(text), pattern, pattern_length);
  }
  if (pattern[pattern_length - 1] == '*') return match_prefix(text, pattern);
  return std::strstr(text, pattern) != nullptr ? 1 : 0;
}
