#pragma once

#include <functional>

#include "exec/issued_session.h"
#include "support/sshd_server.h"
#include "support/ws_bridge.h"

namespace vorn::exec {

// An app's guest as the tests reach it: an sshd behind a WebSocket bridge,
// and the platform's part, issuing sessions signed by the sshd's CA.
class Guest {
 public:
  explicit Guest(testing::WsBridgeOptions bridge = {}, testing::SshdOptions sshd = {})
      : sshd_(std::move(sshd)), bridge_(withSshd(std::move(bridge), sshd_.port())) {}

  // An issue function that certifies the session key for the sshd's user;
  // `change` may then spoil the answer.
  IssueFunction issuer(std::function<void(IssuedSession&)> change = {}) const {
    return [this, change](const Context&, const std::string& publicKey) {
      IssuedSession session{.gatewayUrl = bridge_.url(),
                            .ticket = "test-ticket",
                            .certificate = sshd_.ca().sign(publicKey, sshd_.user()),
                            .hostKey = sshd_.hostKey(),
                            .user = sshd_.user()};
      if (change) change(session);
      return session;
    };
  }

  const testing::SshdServer& sshd() const { return sshd_; }
  const testing::WsBridge& bridge() const { return bridge_; }

 private:
  static testing::WsBridgeOptions withSshd(testing::WsBridgeOptions options, int port) {
    options.sshdPort = port;
    return options;
  }

  testing::SshdServer sshd_;
  testing::WsBridge bridge_;
};

}  // namespace vorn::exec
