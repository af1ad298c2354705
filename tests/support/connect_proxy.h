#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ws_bridge.h"

namespace vorn::testing {

// What the proxy was asked for.
struct ProxiedRequest {
  std::string target;         // host:port of the CONNECT line
  std::string authorization;  // its Proxy-Authorization header
};

// An HTTP proxy on 127.0.0.1 that answers every CONNECT with 200 and then
// carries the bytes to 127.0.0.1:targetPort, whatever host was named, so
// that a test can use a host name that only the proxy "knows". Given a TLS
// identity, it ends the client's TLS itself and carries the plain bytes, so
// that a plain test server answers for an https host.
class ConnectProxy {
 public:
  explicit ConnectProxy(int targetPort, std::optional<TlsIdentity> tls = std::nullopt);
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  // http://127.0.0.1:port
  std::string url() const;
  std::vector<ProxiedRequest> requests() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorn::testing
