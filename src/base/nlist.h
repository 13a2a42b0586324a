// Name lists and patterns: ordered lists of short texts from the configuration and the
// command line, and the wildcard rule that matches them. No allocation except new
// list elements.
#pragma once

constexpr int nlist_name_limit = 80;  // longer texts are cut, with a warning

struct nlist {
  char name[nlist_name_limit + 1];
  nlist* next;
};

// New element holding a copy of text (cut to 80 characters, with the warning
// "[new_nlist] %s\n" and msg_trunc_string unless verbosity is 0); nullptr when
// memory is exhausted.
nlist* new_nlist(const char* text);

// Appends text to the end of *list. 0 on success, 1 when no element can be made.
int nlist_add(const char* text, nlist** list);

// First element, in list order, whose name as a pattern matches text; else nullptr.
const nlist* nlist_find(const nlist* list, const char* text);

// 1 when text matches pattern ("*", "*suffix", "prefix*", or substring), else 0.
int pattern_match(const char* text, const char* pattern);

// Releases every element of *list and leaves it empty. The program keeps its lists
// until it ends; this serves tools and tests that build lists of their own.
void nlist_free(nlist** list);
