/*
 * Builds the tables about the whole organisation. orgTables pairs each tab name with a closure
 * from orgTable, which holds the shared client and a reader function and drops the project and app
 * it is called with. A reader makes one request, then fills its rows from the reply, with small
 * helpers for the cells that combine several fields. An exception from the client leaves the
 * reader before its table is returned, so a tab gets either the full reply or the error.
 */
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/local_time.h"
#include "base/short_forms.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/tui/table_cells.h"
#include "cmd/tui/tables.h"

namespace vorn::cmd {

namespace {

using text::when;

// The view has no paging: these tables show the first page only.
constexpr int64_t kTablePageSize = 200;

// Asks for kTablePageSize entries from offset 0, so an organisation with more than 200 entries
// sees the first 200 of the platform's order.
tui::Table ledgerTable(const Context& ctx, client::Client& client) {
  tui::Table table{.header = {"DATE", "CHANGE (EUR)", "REASON"}};
  for (const auto& entry : client.getLedger(ctx, kTablePageSize, 0).entries) {
    // The plus in the format writes a sign on credits too, and four decimals keep small charges
    // visible: 1.5 becomes "+1.5000" and -0.0025 becomes "-0.0025".
    table.rows.push_back({when(entry.createdAt), fmt::format("{:+.4f}", entry.deltaEUR), entry.reason});
  }
  return table;
}

tui::Table paymentsTable(const Context& ctx, client::Client& client) {
  tui::Table table{.header = {"PAYMENT", "DATE", "STATUS", "EUR", "INVOICE"}};
  for (const auto& payment : client.listPayments(ctx)) {
    // The amount goes into its cell as the reply gives it, unlike the ledger's change, which is
    // formatted here. The invoice number may be missing and then shows "-".
    table.rows.push_back(
        {payment.mollieID, when(payment.createdAt), payment.status, payment.amountEUR, orDash(payment.invoiceNumber)});
  }
  return table;
}

tui::Table membersTable(const Context& ctx, client::Client& client) {
  tui::Table table{.header = {"PRINCIPAL", "EMAIL", "ROLE", "TYPE"}};
  for (const auto& member : client.listOrgMembers(ctx)) {
    table.rows.push_back({member.principalID, orDash(member.email), member.role, member.principalType});
  }
  return table;
}

tui::Table invitesTable(const Context& ctx, client::Client& client) {
  tui::Table table{.header = {"ID", "EMAIL", "ROLE", "EXPIRES"}};
  for (const auto& invitation : client.listInvitations(ctx)) {
    table.rows.push_back({invitation.id, invitation.email, invitation.orgRole, when(invitation.expiresAt)});
  }
  return table;
}

// Puts all grants of a team into one cell: a grant on shop as admin and one on blog as viewer give
// "shop (admin), blog (viewer)". Without grants the joined text is empty, which orDash turns into
// "-".
std::string teamProjects(const client::Team& team) {
  std::vector<std::string> grants;
  for (const auto& project : team.projects) grants.push_back(project.projectName + " (" + project.role + ")");
  return orDash(text::join(grants, ", "));
}

tui::Table teamsTable(const Context& ctx, client::Client& client) {
  tui::Table table{.header = {"TEAM", "MEMBERS", "PROJECTS"}};
  for (const auto& team : client.listTeams(ctx)) {
    // Members are shown as a count while projects are written out, so this cell grows with the
    // number of grants.
    table.rows.push_back({team.name, std::to_string(team.members.size()), teamProjects(team)});
  }
  return table;
}

// Whether a token has expired is taken from the reply's own flag and not worked out from the local
// clock, so a wrong clock on this machine can't change the mark. A token without an end date reads
// "never"; an expired one keeps its date and gets " (expired)" after it.
std::string tokenExpiry(const client::PAT& token) {
  std::string expiry = token.expiresAt ? when(*token.expiresAt) : "never";
  return token.expired ? expiry + " (expired)" : expiry;
}

tui::Table tokensTable(const Context& ctx, client::Client& client) {
  tui::Table table{.header = {"ID", "NAME", "SCOPE", "AGENT", "EXPIRES", "LAST USED"}};
  for (const auto& token : client.listPATs(ctx)) {
    table.rows.push_back(
        {token.id, token.name, token.scope, orDash(token.agent), tokenExpiry(token), when(token.lastUsedAt)});
  }
  return table;
}

tui::Table approvalsTable(const Context& ctx, client::Client& client) {
  tui::Table table{.header = {"ID", "AGENT", "ACTION", "REQUEST", "EXPIRES"}};
  // The filter is applied by the request, so the table needs no status column.
  for (const auto& approval : client.listApprovals(ctx, "pending")) {
    // Method and path share the REQUEST cell, for example "DELETE /apps/web". The expiry is
    // written as a local time down to the minute, whereas the other tables here use when().
    table.rows.push_back({approval.id, approval.agent, approval.action, approval.method + " " + approval.path,
                          formatLocal(approval.expiresAt.instant(), TimeOfDay::minutes)});
  }
  return table;
}

// Names the agent beside the actor it worked for: actor "kim" with agent "builder" gives "kim
// (agent builder)", and an empty agent leaves plain "kim".
std::string auditActor(const client::AuditEntry& entry) {
  return entry.agent.empty() ? entry.actor : entry.actor + " (agent " + entry.agent + ")";
}

tui::Table auditTable(const Context& ctx, client::Client& client) {
  tui::Table table{.header = {"WHEN", "ACTION", "BY", "TARGET", "DETAIL"}};
  // Unlike the audit command, every entry of the page is shown.
  for (const auto& entry : client.listAudit(ctx, kTablePageSize, 0).entries) {
    table.rows.push_back(
        {when(entry.createdAt), entry.action, auditActor(entry), orDash(entry.target), orDash(entry.detail)});
  }
  return table;
}

tui::Table channelsTable(const Context& ctx, client::Client& client) {
  tui::Table table{.header = {"NAME", "KIND", "ENABLED", "LAST SENT", "LAST ERROR"}};
  for (const auto& channel : client.listNotificationChannels(ctx)) {
    table.rows.push_back(
        {channel.name, channel.kind, trueFalse(channel.enabled), when(channel.lastSentAt), orDash(channel.lastError)});
  }
  return table;
}

using OrgRead = tui::Table (*)(const Context&, client::Client&);

// Organisation-wide lists need neither the open project nor the open app.
tui::TableFunc orgTable(const std::shared_ptr<client::Client>& client, OrgRead read) {
  // The context comes with each call and isn't captured, so cancelling one load doesn't affect
  // later ones. The client is captured by shared_ptr and therefore outlives the function that
  // built the map.
  return [client, read](const Context& ctx, const client::Project&, const std::string&) { return read(ctx, *client); };
}

}  // namespace

TableFuncs orgTables(const std::shared_ptr<client::Client>& client) {
  return {
      {"Ledger", orgTable(client, ledgerTable)},       {"Payments", orgTable(client, paymentsTable)},
      {"Members", orgTable(client, membersTable)},     {"Invites", orgTable(client, invitesTable)},
      {"Teams", orgTable(client, teamsTable)},         {"Tokens", orgTable(client, tokensTable)},
      {"Approvals", orgTable(client, approvalsTable)}, {"Audit", orgTable(client, auditTable)},
      {"Channels", orgTable(client, channelsTable)},
  };
}

}  // namespace vorn::cmd
