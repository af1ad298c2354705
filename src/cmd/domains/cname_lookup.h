#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"

// The canonical-name look-up of the custom-domain check, through the
// system's resolver library.
namespace vorn::cmd {

// A name server to ask in place of those of the system's configuration.
struct NameServer {
  std::string address;  // IPv4, dotted
  uint16_t port = 53;
};

// Whom the look-up asks and how patiently: short, so that a machine without
// a working DNS fails the check quickly instead of stalling it.
struct ResolverSettings {
  // None: the name servers of the system's configuration.
  std::vector<NameServer> servers;
  std::chrono::seconds timeout{1};
  int attempts = 2;
};

// More CNAME records in a row than this end the look-up.
inline constexpr int kMaxCNAMEHops = 8;

// The canonical name of host, absolute (with its final dot): the end of its
// chain of CNAME records, or host itself when it has none. Throws
// "lookup <name>: …" when host does not exist, a name server fails or does
// not answer, or the chain loops or is longer than kMaxCNAMEHops.
std::string canonicalName(const Context& ctx, std::string_view host, const ResolverSettings& settings = {});

// The look-up the domain check makes: canonicalName with the system's
// configuration; replaceable for tests.
extern std::function<std::string(const Context&, const std::string& host)> lookupCNAME;

}  // namespace vorn::cmd
