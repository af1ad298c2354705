/*
 * Checks which proxy the environment gives for a scheme and host, and when a no_proxy list rules
 * it out. proxyFor gets its variables through a lookup backed by a map, so the real environment
 * plays no part; excludedByNoProxy is also tested directly, with the list as an argument.
 */
#include "base/proxy_env.h"

#include <gtest/gtest.h>

#include <map>

namespace vorn::proxy {
namespace {

TEST(ProxyFor, PicksTheVariableThatLibcurlWouldUse) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string scheme;
    std::string host;
    std::string proxy;
  };
  const Case cases[] = {
      {{}, "https", "gw.example", ""},
      {{{"https_proxy", "http://a:1"}, {"HTTPS_PROXY", "http://b:1"}}, "https", "gw.example", "http://a:1"},
      {{{"HTTPS_PROXY", "http://b:1"}}, "https", "gw.example", "http://b:1"},
      {{{"http_proxy", "http://a:1"}}, "https", "gw.example", ""},
      {{{"http_proxy", "http://a:1"}}, "http", "gw.example", "http://a:1"},
      // A web server may set HTTP_PROXY from a request header; libcurl ignores it.
      {{{"HTTP_PROXY", "http://evil:1"}}, "http", "gw.example", ""},
      {{{"all_proxy", "http://c:1"}}, "http", "gw.example", "http://c:1"},
      {{{"ALL_PROXY", "http://c:1"}, {"https_proxy", ""}}, "https", "gw.example", "http://c:1"},
      {{{"https_proxy", "http://a:1"}}, "https", "localhost", ""},
      {{{"https_proxy", "http://a:1"}}, "https", "api.localhost", ""},
      {{{"https_proxy", "http://a:1"}}, "https", "127.10.0.1", ""},
      {{{"https_proxy", "http://a:1"}}, "https", "[::1]", ""},
      {{{"https_proxy", "http://a:1"}, {"no_proxy", "example"}}, "https", "gw.example", ""},
      {{{"https_proxy", "http://a:1"}, {"NO_PROXY", "*"}}, "https", "gw.example", ""},
      {{{"https_proxy", "http://a:1"}, {"no_proxy", "other.example"}}, "https", "gw.example", "http://a:1"},
  };
  for (const Case& c : cases) {
    // Answers like getenv: null for a name that is not set, but an empty string for one set to
    // nothing. The pointer leads into the row's map, which outlives the call.
    auto env = [&c](const char* name) -> const char* {
      auto found = c.env.find(name);
      return found != c.env.end() ? found->second.c_str() : nullptr;
    };
    EXPECT_EQ(proxyFor(c.scheme, c.host, env), c.proxy) << c.scheme << "://" << c.host;
  }
}

TEST(ExcludedByNoProxy, MatchesNamesBelowAnEntryAndAddressesInANetwork) {
  // A name matches an entry only as a whole or after a dot, so badexample.com is not below
  // example.com. Case, blanks around entries, a leading dot in the entry and a final dot in the
  // host make no difference. The star works only as the whole list.
  struct Case {
    std::string noProxy;
    std::string host;
    bool excluded;
  };
  const Case cases[] = {
      {"example.com", "example.com", true},
      {"example.com", "gw.example.com", true},
      {".example.com", "example.com", true},
      {"example.com", "badexample.com", false},
      {" a.org , Example.COM ", "GW.example.com.", true},
      {"*", "anything", true},
      {"a.org,*", "anything", false},
      {"10.0.0.0/8", "10.1.2.3", true},
      {"10.0.0.0/8", "11.1.2.3", false},
      {"192.168.1.7", "192.168.1.7", true},
      {"192.168.1.7", "192.168.1.8", false},
      {"fd00::/8", "[fd12::1]", true},
      {"[fd12::1]", "fd12::1", true},
      {"10.0.0.0/8", "ten.example", false},
      {"", "example.com", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(excludedByNoProxy(c.noProxy, c.host), c.excluded) << c.noProxy << " / " << c.host;
  }
}

}  // namespace
}  // namespace vorn::proxy
