// The top tables of the monthly page: the busiest sites, URLs, referrers, referring
// sites and user agents, the ranked lists of the month summary.
#pragma once

#include "summary/month_summary.h"

void write_top_sites(const month_summary& s);
void write_top_urls(const month_summary& s);
void write_top_refs(const month_summary& s);
void write_top_refsites(const month_summary& s);  // with ReferringSites
void write_top_agents(const month_summary& s);
