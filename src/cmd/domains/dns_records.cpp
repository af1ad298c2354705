/*
 * Prints the DNS records a custom domain needs and a verdict on where its CNAME points now.
 * printChallenge works only from the record it is given, while printCNAMECheck makes a look-up and
 * compares the result with the platform's ingress host.
 */
#include "cmd/domains/dns_records.h"

#include <exception>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "cmd/domains/cname_lookup.h"
#include "cmd/shared/build_settings.h"
#include "cmd/shared/name_checks.h"

namespace vorn::cmd {

void printChallenge(std::ostream& out, const client::DomainChallenge& challenge) {
  std::string domain = text::visible(challenge.domain);
  out << fmt::format("Point it at the platform (if not done yet):\n\n  CNAME  {}  {}\n\n", domain, build::IngressHost);
  // The CNAME has been printed by now in either case, as verification concerns only the TXT
  // record.
  if (challenge.verified) {
    out << fmt::format("{} is verified.\n", domain);
    return;
  }
  out << fmt::format("{} is not verified yet. Add this record at your DNS provider:\n\n", domain);
  out << fmt::format("  {}  {}  {}\n\n", text::visible(challenge.recordType), text::visible(challenge.recordName),
                     text::visible(challenge.recordValue));
  out << fmt::format("then run: vornctl domains verify {} --project <project>\n", domain);
}

void printCNAMECheck(const Context& ctx, std::ostream& out, const std::string& domain) {
  std::string shown = text::visible(domain);
  if (isApex(domain)) {
    out << fmt::format("\n{0} is a bare domain and cannot be a CNAME. Use a subdomain such as www.{0}.\n", shown);
    return;
  }
  std::string canonical;
  try {
    // The look-up takes the domain as given; shown is for output only.
    canonical = lookupCNAME(ctx, domain);
  } catch (...) {
    rethrowIfStopped(ctx);
    out << fmt::format("\nCNAME: {} does not resolve yet ({}).\n", shown,
                       text::visible(errorText(std::current_exception())));
    return;
  }
  const std::string_view ingress = build::IngressHost;
  std::string lower = text::toLowerAscii(canonical);
  // The look-up returns an absolute name, so equality needs the final dot in IngressHost as well.
  // If that were in.example.net. and the provider appended example.com, the answer would be
  // in.example.net.example.com., which starts with the ingress host but is longer. This test must
  // come before the general mismatch, which would hide the cause.
  if (lower == text::toLowerAscii(ingress)) {
    out << fmt::format("\nCNAME: {} points at {}. Good.\n", shown, ingress);
  } else if (lower.size() > ingress.size() && lower.starts_with(text::toLowerAscii(ingress))) {
    // The provider appended its zone to a target written without the final dot.
    out << fmt::format("\nCNAME: {} points at {}: the dot at the end of {} is missing at your DNS provider.\n", shown,
                       text::visible(canonical), ingress);
  } else {
    out << fmt::format("\nCNAME: {} points at {}, not at {}.\n", shown, text::visible(canonical), ingress);
  }
}

}  // namespace vorn::cmd
