/*
 * Sends a runner's later children to the fake platform through a proxy, by way of two environment
 * variables.
 */
#include "support/built_in_sign_in.h"

#include <string>

namespace vorn::testing {

// tls_ is declared before proxy_, which takes its server.
BuiltInSignIn::BuiltInSignIn(const FakePlatform& fake, CliRunner& cli, std::string_view host)
    : tls_(std::string(host)), proxy_(fake.port(), tls_.server()) {
  cli.env("HTTPS_PROXY", proxy_.url()).env("SSL_CERT_FILE", tls_.caFile());
}

}  // namespace vorn::testing
