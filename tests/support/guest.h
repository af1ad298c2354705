#pragma once

#include <functional>

#include "exec/issued_session.h"
#include "support/fake_platform.h"
#include "support/sshd_server.h"
#include "support/ws_bridge.h"

namespace vorn::testing {

// An app's guest as the tests reach it: an sshd behind a WebSocket bridge,
// and the platform's part, issuing sessions signed by the sshd's CA.
class Guest {
 public:
  explicit Guest(WsBridgeOptions bridge = {}, SshdOptions sshd = {})
      : sshd_(std::move(sshd)), bridge_(withSshd(std::move(bridge), sshd_.port())) {}

  // A session that certifies the public key for the sshd's user.
  exec::IssuedSession issue(const std::string& publicKey) const {
    return {.gatewayUrl = bridge_.url(),
            .ticket = "test-ticket",
            .certificate = sshd_.ca().sign(publicKey, sshd_.user()),
            .hostKey = sshd_.hostKey(),
            .user = sshd_.user()};
  }

  // An issue function giving such sessions; `change` may then spoil them.
  exec::IssueFunction issuer(std::function<void(exec::IssuedSession&)> change = {}) const {
    return [this, change](const Context&, const std::string& publicKey) {
      exec::IssuedSession session = issue(publicKey);
      if (change) change(session);
      return session;
    };
  }

  // The platform's answer to an exec-session request, whose body names the
  // public key: such a session as the API's JSON.
  Reply sessionReply(const RecordedRequest& request) const;

  const SshdServer& sshd() const { return sshd_; }
  const WsBridge& bridge() const { return bridge_; }

 private:
  static WsBridgeOptions withSshd(WsBridgeOptions options, int port) {
    options.sshdPort = port;
    return options;
  }

  SshdServer sshd_;
  WsBridge bridge_;
};

}  // namespace vorn::testing
