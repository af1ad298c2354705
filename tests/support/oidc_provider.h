#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/piped_process.h"
#include "support/temp_dir.h"
#include "support/test_tls.h"

namespace vorn::testing {

// One thing the sign-in server did, as it recorded it.
struct SignInEvent {
  // "access_token.saved", "refresh_token.saved", "refresh_token.consumed",
  // "grant.success", "grant.error" or "grant.revoked"
  std::string name;
  std::string token;      // the token's value, for the token events
  std::string grant;      // the grant it belongs to
  std::string grantType;  // of the request, for grant.success and grant.error
  std::string error;      // the OAuth error, for grant.error
};

// A standard OAuth 2.0 sign-in server: the npm package oidc-provider, which
// the test fixture oidc_provider_install puts in packageDir, run by node on
// 127.0.0.1 with a port the system picks. It serves TLS for `host` with a
// certificate of a test CA of its own, knows `clientID` as a public client
// with the device flow and rotating refresh tokens (tests/auth/oidc/
// sign_in_server.mjs), and is killed when the object ends. Construction
// throws, without waiting long, when node or the package is missing or the
// server does not start.
class OidcProvider {
 public:
  OidcProvider(const std::string& packageDir, const std::string& host, const std::string& clientID);

  int port() const { return port_; }
  // The test CA, for SSL_CERT_FILE.
  std::string caFile() const { return tls_.caFile(); }

  // What the server did so far, in order; it records each event before its
  // reply is sent, so this holds all that a client has been answered for.
  std::vector<SignInEvent> events() const;
  std::vector<SignInEvent> events(std::string_view name) const;

  // From now on each renewal the server grants (spending the refresh token
  // and issuing a new one) is answered with this access token in place of
  // the one it issued; nothing: with its own again.
  void answerRenewalsWith(const std::optional<std::string>& accessToken) const;

  // Signs a device in as a person would, on the server's own pages: opens the
  // verification URI, enters the code, confirms it, logs in on the
  // development login page and consents. Throws with the page that was not
  // as expected.
  void signInDevice(const std::string& verificationUri, const std::string& userCode) const;

 private:
  std::string packageDir_;
  std::string node_;
  TestTls tls_;
  TempDir dir_;
  std::unique_ptr<PipedProcess> server_;
  int port_ = 0;
};

}  // namespace vorn::testing
