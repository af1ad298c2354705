#pragma once

#include <string_view>

#include "support/cli_runner.h"
#include "support/connect_proxy.h"
#include "support/fake_platform.h"
#include "support/test_tls.h"

namespace vorn::testing {

// A stored sign-in that expired long ago, with the refresh token "r1".
inline constexpr const char* kExpiredSignIn =
    R"({"access_token": "old", "refresh_token": "r1", "expiry": "2001-01-01T00:00:00Z", "token_type": "Bearer"})";
// The sign-in server's answer to its renewal: "new", refresh token "r2".
inline constexpr const char* kRenewedSignIn =
    R"({"access_token": "new", "refresh_token": "r2", "expires_in": 3600, "token_type": "Bearer"})";

// Makes the fake answer for the program's built-in sign-in host (give it
// build::AuthDomain) in the children a runner starts: they reach it through
// a CONNECT proxy that ends TLS for that host with a test certificate they
// trust (SSL_CERT_FILE).
class BuiltInSignIn {
 public:
  BuiltInSignIn(const FakePlatform& fake, CliRunner& cli, std::string_view host);

 private:
  TestTls tls_;
  ConnectProxy proxy_;
};

}  // namespace vorn::testing
