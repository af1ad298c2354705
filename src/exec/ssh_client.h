#pragma once

#include <memory>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "exec/issued_session.h"

struct ssh_session_struct;

namespace vorn::exec {

class WsConn;

// An SSH connection to a guest over the exec gateway, signed in and ready
// for sessions (run, console). Used from one thread at a time: libssh does
// not share a session between threads. Never reused: every operation
// connects anew.
class SshClient {
 public:
  struct SessionDeleter {
    void operator()(ssh_session_struct* session) const;
  };
  using SessionPtr = std::unique_ptr<ssh_session_struct, SessionDeleter>;

  // Takes over the session, the descriptor it runs on and the tunnel.
  SshClient(SessionPtr session, int sshEnd, std::unique_ptr<WsConn> tunnel);
  ~SshClient();
  SshClient(const SshClient&) = delete;
  SshClient& operator=(const SshClient&) = delete;

  // Ends the SSH connection, then the tunnel under it. Also done by the
  // destructor; later calls do nothing.
  void close();

  // For the session functions of this package (run, console):

  ssh_session_struct* session() const { return session_.get(); }

  // Fails the tunnel at once with the reason, from any thread: libssh then
  // sees the connection end.
  void abort(const Error& reason);

  // The reason for a failed libssh call: why the tunnel failed or ended,
  // when it did (a close code, a text message, an expired deadline), else
  // libssh's text.
  Error failureCause() const;

 private:
  SessionPtr session_;
  int sshEnd_;
  std::unique_ptr<WsConn> tunnel_;
};

// Opens a connection: a fresh session key, an exec session issued for it by
// `issue` (whose errors come back unchanged), the WebSocket to the gateway
// and the SSH handshake, which trusts only the issued host key and signs in
// with the issued certificate only. The handshake has 30 seconds; the end of
// the context during it ends the connection and its error is thrown. The
// private key is wiped when the handshake has ended, whatever its outcome.
// Throws "generate session key: ...", "encode session key: ...", the texts
// of clientConfig, parseGatewayUrl and dial, and "ssh handshake: <cause>".
std::unique_ptr<SshClient> connect(const Context& ctx, const IssueFunction& issue);

}  // namespace vorn::exec
