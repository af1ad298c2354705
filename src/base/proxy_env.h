#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace vorn::proxy {

// Reads one environment variable; null when it is unset.
using EnvLookup = std::function<const char*(const char*)>;

// The proxy that a connection to host over scheme ("http" or "https") goes
// through, picked from the environment the way libcurl picks it:
// "<scheme>_proxy" (for http only the lower-case name, as HTTP_PROXY may be
// set by a web server's request), for https also HTTPS_PROXY, then all_proxy
// and ALL_PROXY. Empty when none is set, when the host matches no_proxy (or
// NO_PROXY), and always for loopback hosts (localhost, *.localhost,
// 127.0.0.0/8, ::1). The host is given as in a URL; IPv6 brackets may stay.
std::string proxyFor(std::string_view scheme, std::string_view host, const EnvLookup& env = ::getenv);

// Whether a no_proxy list excludes the host from proxying: "*" excludes
// everything; otherwise the comma-separated entries are host names, which
// match the name itself and every name below it (a leading "." changes
// nothing), or IP addresses, which match exactly or, with "/bits", as a
// network. Comparison ignores case.
bool excludedByNoProxy(std::string_view noProxy, std::string_view host);

}  // namespace vorn::proxy
