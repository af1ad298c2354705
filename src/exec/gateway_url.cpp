/*
 * Splits a gateway URL into connection parts and derives the host forms that different protocol
 * layers expect.
 */
#include "exec/gateway_url.h"

#include "base/error.h"
#include "http/url.h"

namespace vorn::exec {

std::string GatewayUrl::bareHost() const {
  // "[::1]" becomes "::1". The size test comes first because front() on an empty string is
  // undefined.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

std::string GatewayUrl::authority() const { return explicitPort ? host + ":" + port : host; }

GatewayUrl parseGatewayUrl(const std::string& text) {
  http::UrlParts url;
  try {
    url = http::parseUrl(text);
  } catch (const Error& e) {
    throw Error("parse gateway url: " + e.message());
  }
  GatewayUrl parsed;
  parsed.scheme = url.scheme;
  parsed.host = url.host;
  parsed.port = url.port;
  // Recorded before the default is filled in: a wss URL for host gw without a port gets port
  // "443", yet authority() still gives "gw".
  parsed.explicitPort = !parsed.port.empty();
  if (!parsed.explicitPort) parsed.port = parsed.scheme == "wss" ? "443" : "80";
  parsed.target = url.path.empty() ? "/" : url.path;
  if (!url.query.empty()) parsed.target += "?" + url.query;
  return parsed;
}

}  // namespace vorn::exec
