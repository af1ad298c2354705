#pragma once

#include <string>

#include "exec/issued_session.h"
#include "exec/session_key.h"
#include "exec/ssh_keys.h"

namespace vorn::exec {

// How the SSH handshake of one connection runs: as `user`, signing in with
// the session key and its certificate and nothing else, trusting exactly
// `hostKey`, and offering only that key's host-key algorithms.
struct ClientConfig {
  std::string user;
  KeyPtr hostKey;
  std::string hostKeyAlgorithms;
};

// Checks the issued certificate and host key and attaches the certificate to
// the session key, which then signs in with it. Throws "session key: ...",
// "parse session certificate: ...", "session certificate is not an SSH
// certificate", "session certificate: ..." (a certificate for another key)
// or "parse guest host key: ...".
ClientConfig clientConfig(const IssuedSession& session, SessionKey& key);

}  // namespace vorn::exec
