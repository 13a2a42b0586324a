// The country sums of the month summary: the month's sites added into the country
// table.
#pragma once

// Adds every plain and hidden site of the month into the country table (group entries
// would count their members twice): with a country database (summary/geoip) names that
// are addresses go to their network's country and host names keep the domain rule;
// without one every site goes by the domain rule, through the site walk
// (summary/site_walk), which gives the sums of adding them in table order.
void sum_sites_into_countries();
