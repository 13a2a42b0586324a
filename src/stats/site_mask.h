// The masking of site names for AnonymizeSites: an address to its network, a host
// name to its domain, anything else to a fixed mark. Pure functions on one name.
#pragma once

#include <cstddef>

// The text that stands for a site that is neither an address nor a host name.
constexpr char masked_unknown_site[] = "-";

// Masks the site name (length bytes, in small letters, in a buffer of size bytes that
// holds at least 48) in place and gives the masked name's length; the result is never
// longer than 47 characters and ends with a NUL.
//   IPv4 a.b.c.d             a.b.c.0 (its /24)
//   IPv6                     its /48, written canonically (inet_ntop); brackets and a
//                            zone ("%eth0") are dropped first
//   IPv4-mapped IPv6         the IPv4 address's /24, as IPv4
//   host name of 3+ labels   the name without its first label
//   host name of 1-2 labels  kept
//   anything else            masked_unknown_site
// A host name is made of letters, digits, '-' and '_' in labels separated by single dots
// (one dot may end it), whose last label is not all digits.
size_t mask_site(char* name, size_t length, size_t size);
