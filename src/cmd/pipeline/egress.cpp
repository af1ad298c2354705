/*
 * Prints a project's outbound list and replaces it on the platform, always as a whole: mode and
 * rules travel in one request. saveEgress writes straight away and passes the platform's reply to
 * printEgress. applyNetwork reads the current list first and writes only when mode or rules
 * differ, so a repeated deploy with the same table changes nothing. The comparison and the printed
 * table both rest on formatRule's text for a rule.
 */
#include "cmd/pipeline/egress.h"

#include <map>
#include <ostream>
#include <string>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/egress_rules.h"

namespace vorn::cmd {

namespace {

// A mode without an entry here is no error: printEgress then shows the platform's own word.
const std::map<std::string, std::string, std::less<>> egressModeText = {
    {"off", "off: every destination is allowed"},
    {"allow", "allow: only the destinations below"},
    {"deny", "deny: every destination except those below"},
};

std::string addressesCell(const client::EgressRule& rule) {
  std::string cell = text::join(rule.addresses, ", ");
  if (rule.stale) cell += " (last known; lookup failed)";
  return cell;
}

// Compares position by position, so order counts: [a, b] against [b, a] is a difference and leads
// to a new write.
bool sameRules(const std::vector<client::EgressRule>& a, const std::vector<client::EgressRule>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (formatRule(a[i]) != formatRule(b[i])) return false;
  }
  return true;
}

}  // namespace

void printEgress(std::ostream& out, const client::ProjectEgress& egress) {
  out << fmt::format("Project:  {}\n", text::visible(egress.project));
  if (egress.blockedByOperator) out << "Outbound: blocked by the operator; contact support to lift it\n";
  auto mode = egressModeText.find(egress.mode);
  out << fmt::format("List:     {}\n", mode != egressModeText.end() ? mode->second : text::visible(egress.mode));
  // An empty list ends here, before the blank line and the table header.
  if (egress.rules.empty()) {
    out << "          (no destinations)\n";
    return;
  }
  out << "\n";
  TableWriter table(out);
  table.row({"DESTINATION", "ADDRESSES"});
  for (const auto& rule : egress.rules) table.row({formatRule(rule), addressesCell(rule)});
  table.flush();
}

void saveEgress(const Context& ctx, const session::Deps& deps, std::ostream& out, std::string_view projectID,
                std::string_view mode, const std::vector<client::EgressRule>& rules) {
  auto saved = withStep("set network", [&] { return deps.client->setProjectEgress(ctx, projectID, mode, rules); });
  printEgress(out, saved);
}

void applyNetwork(const Context& ctx, const session::Deps& deps, std::ostream& out, std::string_view projectID,
                  std::string_view projectName, const std::optional<projectfile::NetworkConfig>& network,
                  const std::vector<client::EgressRule>& rules) {
  if (!network) return;
  auto current = withStep("get network", [&] { return deps.client->getProjectEgress(ctx, projectID); });
  if (current.mode == network->mode && sameRules(current.rules, rules)) {
    out << fmt::format("Network: unchanged ({}, {} rules).\n", text::visible(network->mode), rules.size());
    return;
  }
  // Mode "off" without rules is the one state that is replaced silently. "off" with two rules
  // still warns, because the write below drops those rules.
  if (current.mode != "off" || !current.rules.empty()) {
    out << fmt::format(
        "Warning: vorn.toml [network] replaces the outbound list of project {} (was {}, {} rules); it applies to "
        "every app in the project.\n",
        text::quoted(projectName), text::visible(current.mode), current.rules.size());
  }
  // A failure leaves by exception, so the line below is printed only after the platform took the
  // list.
  withStep("set network", [&] { deps.client->setProjectEgress(ctx, projectID, network->mode, rules); });
  out << fmt::format("Network: {}, {} rules.\n", text::visible(network->mode), rules.size());
}

}  // namespace vorn::cmd
