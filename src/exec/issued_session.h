#pragma once

#include <functional>
#include <string>

#include "base/context.h"

namespace vorn::exec {

// What the platform issues for one connection: the fields of the API's exec
// session that the transport reads.
struct IssuedSession {
  std::string gatewayUrl;   // ws or wss URL of the exec gateway
  std::string ticket;       // bearer credential of the WebSocket handshake
  std::string certificate;  // OpenSSH user certificate for the session key, one authorized-keys line
  std::string hostKey;      // the guest's SSH host key, one authorized-keys line
  std::string user;         // SSH user name
};

// Asks the platform for an exec session for the given public key (one
// authorized-keys line). Its errors reach the caller of connect unchanged.
using IssueFunction = std::function<IssuedSession(const Context& ctx, const std::string& publicKey)>;

}  // namespace vorn::exec
