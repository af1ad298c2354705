/*
 * Builds the domains command with its list, challenge and verify children, which run against a
 * project that projectCommand hands them. Each handler makes one client request inside withStep
 * and then prints: list derives a table of addresses from the deployments, while the other two
 * pass the returned challenge to printChallenge. Only verify goes on to look up the CNAME from
 * this machine.
 */
#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/table_writer.h"
#include "client/client.h"
#include "cmd/domains/dns_records.h"
#include "cmd/shared/build_settings.h"
#include "cmd/shared/families.h"
#include "cmd/shared/project_command.h"
#include "session/domain_rows.h"

namespace vorn::cmd {

namespace {

constexpr std::string_view kExampleDomain = "www.example.com";
constexpr std::string_view kExampleApex = "example.com";

// The placeholders are numbered because the example domain appears more than once. The text is a
// format string, so a literal brace added to it must be doubled.
std::string domainsLongHelp() {
  return fmt::format(
      "Bring your own domain in three steps.\n\n"
      "1. Point it at the platform with a CNAME (a subdomain such as {0},\n"
      "   not the bare {1}: an apex cannot be a CNAME, and an A record would\n"
      "   pin the load balancer's IP):\n\n"
      "     {0}   CNAME   {2}\n\n"
      "   Mind the dot at the end: without it many DNS providers append the zone.\n\n"
      "2. List it in vorn.toml: custom_domains = [\"{0}\"]. The certificate\n"
      "   comes from Let's Encrypt on its own, over port 443 (TLS-ALPN-01).\n\n"
      "3. Optional, and recommended: prove that you control it. Set verify_domains =\n"
      "   true under [app]; a deploy then requires a TXT record for every domain:\n\n"
      "     _vorn-challenge.<domain>   TXT   vorn-verification=<token>\n\n"
      "'vornctl domains challenge' shows both records, 'vornctl domains verify' checks\n"
      "the TXT record and where the CNAME points. The TXT record only proves\n"
      "ownership; Let's Encrypt does not read it.",
      kExampleDomain, kExampleApex, build::IngressHost);
}

std::unique_ptr<cli::Command> domainsListCmd(session::DepsPtr deps) {
  return projectCommand(
      deps,
      {.use = "list --project <project>",
       .shortHelp = "List the addresses of the project's apps, the platform's and your own",
       .args = cli::noArgs()},
      [deps](cli::Command& cmd, const cli::Args&, const client::Project& project) {
        auto deployments =
            withStep("list deployments", [&] { return deps->client->listDeployments(cmd.context(), project.id); });
        // The addresses are worked out from the deployments already fetched, without a second
        // request.
        auto rows = session::projectDomains(deployments);
        // Rows can be missing because there are no deployments or because none has an address;
        // both end here, before the table's heading is written.
        if (rows.empty()) {
          cmd.out() << "No addresses. Apps get one when they are deployed with a port.\n";
          return;
        }
        TableWriter table(cmd.out());
        table.row({"DOMAIN", "APP", "KIND"});
        for (const session::DomainRow& row : rows) {
          table.row({text::visible(row.domain), text::visible(row.app), row.kind});
        }
        table.flush();
      });
}

std::unique_ptr<cli::Command> domainsChallengeCmd(session::DepsPtr deps) {
  return projectCommand(
      deps,
      {.use = "challenge <domain>",
       .shortHelp = "Show the TXT record that proves you control a domain",
       .args = cli::exactArgs(1)},
      [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        // exactArgs(1) is what makes reading args[0] without a check possible here and in verify.
        auto challenge = withStep(
            "domain challenge", [&] { return deps->client->domainChallenge(cmd.context(), project.id, args[0]); });
        printChallenge(cmd.out(), challenge);
      });
}

// Two separate checks: the client's verifyDomain call covers the TXT record, and printCNAMECheck
// covers the CNAME. An unverified domain is a normal result, so the CNAME is still checked and the
// handler ends in the same way.
std::unique_ptr<cli::Command> domainsVerifyCmd(session::DepsPtr deps) {
  return projectCommand(
      deps,
      {.use = "verify <domain>",
       .shortHelp = "Check the TXT record and the CNAME of a domain now",
       .args = cli::exactArgs(1)},
      [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const Context& ctx = cmd.context();
        auto challenge =
            withStep("verify domain", [&] { return deps->client->verifyDomain(ctx, project.id, args[0]); });
        // This challenge is the one verifyDomain returned, so its verified flag decides whether
        // the TXT record is printed again.
        printChallenge(cmd.out(), challenge);
        printCNAMECheck(ctx, cmd.out(), args[0]);
      });
}

}  // namespace

// The parent has no run handler of its own; the work is done in its children, each of which gets
// deps.
std::unique_ptr<cli::Command> domainsCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({
      .use = "domains",
      .shortHelp = "Bring your own domain: the DNS records and the ownership check",
      .longHelp = domainsLongHelp(),
  });
  cmd->add(domainsListCmd(deps));
  cmd->add(domainsChallengeCmd(deps));
  cmd->add(domainsVerifyCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
