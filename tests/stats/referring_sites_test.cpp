// The referring-site rule: a referrer's address to its host, and the own hosts that
// are left out; hostile texts give no site rather than a part of themselves.
#include "stats/referring_sites.h"

#include <gtest/gtest.h>

#include <string>

#include "base/nlist.h"
#include "base/settings.h"

namespace {

std::string site_of(const std::string& referrer) {
  char site[refsite_size];
  const size_t length = referring_site(referrer, site);
  // The length alone marks the end of the site, so a terminator is not relied on, and a length of
  // 0 gives the empty string that stands for no site.
  return std::string(site, length);
}

TEST(ReferringSites, TheHostOfEachAddress) {
  const struct {
    std::string referrer;
    std::string site;
  } cases[] = {
      {"http://example.org/a/b.html", "example.org"},
      {"https://www.Example.ORG:8080/a?q=1", "example.org"},
      {"http://www.example.org.", "example.org"},
      {"http://user:pw@news.example.net/x", "news.example.net"},
      {"http://good.example@evil.example/", "evil.example"},
      {"http://example.org?q", "example.org"},
      {"http://example.org#top", "example.org"},
      {"android-app://com.google.android.gm/", "com.google.android.gm"},
      {"http://[2001:DB8::1]:8080/", "[2001:db8::1]"},
      {"http://192.0.2.5:81/", "192.0.2.5"},
      {"http://www./", "www"},  // nothing left after "www." to drop it for
      {"http://wwwexample.org/", "wwwexample.org"},
      {"- (Direct Request)", ""},
      {"about:blank", ""},
      {"://example.org/", ""},
      {"1http://example.org/", ""},
      {"http:///path", ""},
      {"http://-x.example/", ""},
      {"http://exa<mple.org/", ""},
      {"http://exa mple.org/", ""},
      {"http://[2001:db8::1/", ""},
      {"http://[zz]/", ""},
      {"http://" + std::string(253, 'a') + "/", std::string(253, 'a')},
      {"http://" + std::string(254, 'a') + "/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(site_of(c.referrer), c.site) << c.referrer;
}

TEST(ReferringSites, OwnHostsAreHostNameAndTheList) {
  const char* saved_host = HostName;
  nlist* saved_list = own_hosts_list;
  own_hosts_list = nullptr;
  HostName = "WWW.MySite.test";
  nlist_add("*.mysite.example", &own_hosts_list);
  nlist_add("https://other.test:8443/path", &own_hosts_list);
  nlist_add("*.", &own_hosts_list);  // no host: used for nothing
  // Host name and list must both be set before this call, and own_host is asked only after it. The
  // starred entry covers mysite.example and the names below it, but not notmysite.example, which
  // merely ends in the same letters.
  referring_sites_setup();
  const struct {
    const char* site;
    bool own;
  } cases[] = {
      {"mysite.test", true},        {"shop.mysite.test", false},
      {"mysite.example", true},     {"a.b.mysite.example", true},
      {"notmysite.example", false}, {"other.test", true},
      {"x.other.test", false},      {"example", false},
  };
  for (const auto& c : cases) EXPECT_EQ(own_host(c.site), c.own) << c.site;
  // The test's own list is freed before the saved pointer replaces it; the set-up then runs again
  // so that later tests see the restored settings.
  nlist_free(&own_hosts_list);
  own_hosts_list = saved_list;
  HostName = saved_host;
  referring_sites_setup();
}

}  // namespace
