#pragma once

#include <ostream>
#include <string>

#include "base/context.h"
#include "client/records.h"

// What a custom domain needs at the user's DNS provider, and whether its
// CNAME is there.
namespace vorn::cmd {

// The CNAME to add and, unless the domain is verified, the TXT record that
// proves control of it.
void printChallenge(std::ostream& out, const client::DomainChallenge& challenge);

// Where the domain's CNAME points, looked up on this machine through
// lookupCNAME (not at all for a bare domain). Every outcome, a failed look-up
// included, is a line of output: it never throws.
void printCNAMECheck(const Context& ctx, std::ostream& out, const std::string& domain);

}  // namespace vorn::cmd
