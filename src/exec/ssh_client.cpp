#include "exec/ssh_client.h"

#include <unistd.h>

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "base/context_watch.h"
#include "base/display.h"
#include "exec/client_config.h"
#include "exec/gateway_url.h"
#include "exec/session_key.h"
#include "exec/ssh_library.h"
#include "exec/ws_conn.h"

namespace vorn::exec {

namespace {

constexpr auto handshakeLimit = std::chrono::seconds(30);

// libssh ends its blocking calls after a timer of its own (10 seconds for the
// handshake by default). The tunnel's deadline bounds the handshake instead,
// and an established connection has no limit, so libssh's timer is set out
// of the way.
constexpr long libsshTimeoutSeconds = 24 * 60 * 60;

// libssh's text for the session's last failure, made visible: it may quote
// what the peer sent, such as a banner.
std::string sshLibraryError(ssh_session session) { return text::visible(libssh().ssh_get_error(session)); }

void setOption(ssh_session session, ssh_options_e option, const void* value, std::string_view name) {
  if (libssh().ssh_options_set(session, option, value) != SSH_OK) {
    throw Error(fmt::format("set {}: {}", name, sshLibraryError(session)));
  }
}

// Configures the session on the tunnel's descriptor, runs the key exchange, checks the host key and signs in. Throws the reason
// of a failure.
void handshake(ssh_session session, int fd, const std::string& host, const ClientConfig& config, ssh_key key) {
  int off = 0;
  setOption(session, SSH_OPTIONS_FD, &fd, "descriptor");
  // No user or system ssh configuration and no known_hosts file take part.
  setOption(session, SSH_OPTIONS_PROCESS_CONFIG, &off, "configuration");
  setOption(session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null", "known hosts");
  setOption(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null", "global known hosts");
  // The server address only names the peer; libssh may refuse an unusual
  // name, which changes nothing.
  libssh().ssh_options_set(session, SSH_OPTIONS_HOST, host.c_str());
  setOption(session, SSH_OPTIONS_USER, config.user.c_str(), "user");
  setOption(session, SSH_OPTIONS_HOSTKEYS, config.hostKeyAlgorithms.c_str(), "host key algorithms");
  setOption(session, SSH_OPTIONS_TIMEOUT, &libsshTimeoutSeconds, "timeout");

  if (libssh().ssh_connect(session) != SSH_OK) throw Error(sshLibraryError(session));
  ssh_key presented = nullptr;
  if (libssh().ssh_get_server_publickey(session, &presented) != SSH_OK) throw Error(sshLibraryError(session));
  KeyPtr serverKey(presented);
  // The key exchange proved that the server holds this key; it must be the
  // one the platform issued, compared by wire encoding.
  if (authorizedKey(serverKey.get()) != authorizedKey(config.hostKey.get())) {
    throw Error("the guest presented a host key other than the one the platform issued");
  }
  switch (libssh().ssh_userauth_publickey(session, nullptr, key)) {
    case SSH_AUTH_SUCCESS:
      return;
    case SSH_AUTH_ERROR:
      throw Error(sshLibraryError(session));
    default:
      throw Error("the guest refused the session certificate");
  }
}

// Why a libssh call failed: the tunnel's failure or end when there was one
// (libssh then only saw the descriptor end), else libssh's own text.
Error connectionFailure(const WsConn& tunnel, const std::string& libsshText) {
  if (auto failure = tunnel.failure()) return Error(failure->message(), failure);
  if (tunnel.closedByGateway()) return Error("the exec gateway closed the connection");
  return Error(libsshText);
}

}  // namespace

void SshClient::SessionDeleter::operator()(ssh_session_struct* session) const {
  libssh().ssh_disconnect(session);
  libssh().ssh_free(session);
}

SshClient::SshClient(SessionPtr session, int sshEnd, std::unique_ptr<WsConn> tunnel)
    : session_(std::move(session)), sshEnd_(sshEnd), tunnel_(std::move(tunnel)) {}

SshClient::~SshClient() { close(); }

void SshClient::close() {
  // libssh sends its goodbye; once its descriptor is closed (libssh leaves
  // that to its user) the tunnel sends what is left and closes the WebSocket.
  session_.reset();
  if (sshEnd_ >= 0) ::close(std::exchange(sshEnd_, -1));
  if (tunnel_) tunnel_->close();
}

void SshClient::abort(const Error& reason) { tunnel_->abort(reason); }

Error SshClient::failureCause() const { return connectionFailure(*tunnel_, sshLibraryError(session_.get())); }

std::unique_ptr<SshClient> connect(const Context& ctx, const IssueFunction& issue) {
  SessionKey key = SessionKey::generate();  // wiped on every way out
  IssuedSession issued = issue(ctx, key.publicKey());
  ClientConfig config = clientConfig(issued, key);
  GatewayUrl gateway = parseGatewayUrl(issued.gatewayUrl);
  std::unique_ptr<WsConn> tunnel = dial(ctx, gateway, issued.ticket);

  int fd = tunnel->takeSshEnd();
  SshClient::SessionPtr session(libssh().ssh_new());
  if (!session) {
    ::close(fd);
    throw Error("ssh handshake: out of memory");
  }
  std::optional<Error> failure;
  {
    ContextWatch watch(ctx, [&ctx, conn = tunnel.get()] { conn->abort(contextError(ctx)); });
    tunnel->setDeadline(std::chrono::steady_clock::now() + handshakeLimit);
    try {
      handshake(session.get(), fd, gateway.bareHost(), config, key.privateKey());
    } catch (const Error& e) {
      failure = e;
    }
    key.wipe();
  }
  if (failure) {
    Error cause = connectionFailure(*tunnel, failure->message());
    session.reset();
    ::close(fd);
    tunnel->close();
    if (ctx.done()) throw contextError(ctx);
    throw Error("ssh handshake: " + cause.message(), cause.clone());
  }
  tunnel->setDeadline(std::nullopt);
  return std::make_unique<SshClient>(std::move(session), fd, std::move(tunnel));
}

}  // namespace vorn::exec
