// Referring sites (ReferringSites): the month's referrers grouped by the host of their
// address, the report's own host names (HostName, OwnHosts) left out, in a table of
// their own with the hits of each, made from the referrer table when the month is
// summed up; the rule that takes a referrer to its site.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "stats/tables.h"

extern rnode_table refsite_table;
extern uint64_t total_refsites;  // distinct referring sites of the month

// Room for a site: a host name of at most 253 characters and its NUL.
constexpr size_t refsite_size = 254;

// The site of a referrer "scheme://[user@]host[:port][/...]": the host in small letters,
// without the user part, the port, one dot at its end and a leading "www."; a
// bracketed IPv6 address keeps its brackets. 0 when the referrer has no such host (no
// "://", an empty host, a character no host name holds, longer than 253 characters).
size_t referring_site(std::string_view referrer, char (&site)[refsite_size]);

// Takes HostName and the OwnHosts list, each by the rule of referring_site for its host
// part ("www.example.com:8080" stands for example.com; "*.example.com" for example.com
// and every name under it). Called once at start-up, after the settings are read.
void referring_sites_setup();

// Whether a site (as referring_site gives it) is one of the report's own hosts.
bool own_host(std::string_view site);

// Makes the table of the month from its referrer table: each entry that is no group
// counted under its site (an entry without one, or of an own host, left out), so that
// the sites hold every hit the referrers hold, those restored with a state included.
// Empties the table first.
void build_referring_sites();

// Empties the table and its count (with the month's data).
void referring_sites_clear();
