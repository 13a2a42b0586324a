// The page rule: which requests are pages (a document viewed, not an image, a style
// sheet or a failed request), shared by the visits and the robots' tables. A page is a
// request whose URL has no extension in its last part, ends in '/', or ends in an
// extension of the PageType list (default htm html php asp aspx jsp shtml cgi pl,
// compared without regard to case), answered with a 2xx or 304 status.
#pragma once

constexpr int page_type_limit = 32;  // extensions kept
constexpr int page_type_size = 16;   // the longest extension kept, with its NUL

// Takes the page types from page_type_list, each value a blank-separated list of
// extensions (a leading '.' dropped), or the default list when PageType is not given.
// An extension too long, or beyond page_type_limit, is left out with a warning naming
// it. Until it runs, the default list holds. Call at start-up, before any reader
// thread runs: is_page reads what it sets.
void page_rule_setup();

// Whether a request for url (normalised, as the URL table counts it) answered with
// status is a page. Pure; safe on any thread once page_rule_setup has run.
bool is_page(const char* url, int status);
