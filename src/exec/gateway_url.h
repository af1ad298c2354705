#pragma once

#include <string>

namespace vorn::exec {

// The parts of a gateway URL that a connection needs.
struct GatewayUrl {
  std::string scheme;    // "ws" or "wss" for a usable URL; dial refuses others
  std::string host;      // as written, IPv6 addresses in brackets
  std::string port;      // the URL's port, else the scheme's default
  bool explicitPort = false;
  std::string target;    // path and query, at least "/"

  // The host without IPv6 brackets, for name look-up, TLS and SSH.
  std::string bareHost() const;
  // host[:port] as the URL wrote it: the Host header and the proxy target.
  std::string authority() const;
};

// Throws "parse gateway url: <cause>".
GatewayUrl parseGatewayUrl(const std::string& text);

}  // namespace vorn::exec
