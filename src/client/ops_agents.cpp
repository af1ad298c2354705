// Agents and approvals.

#include "client/calls.h"
#include "client/request_path.h"

namespace vorn::client {

using json::Document;

// The reply wraps the list in an object, under "budgets".
List<AgentBudget> Client::listAgentBudgets(const Context& ctx) {
  return getUnder<List<AgentBudget>>(ctx, apiPath("/agent-budgets"), "budgets");
}

AgentBudget Client::setAgentBudget(const Context& ctx, std::string_view agent, std::optional<double> dailyLimitEUR,
                                   std::optional<int64_t> maxVMs) {
  // Both keys are always sent; a limit not given is null (no limit).
  auto body = [&] {
    Document keys{{"daily_limit_eur", nullptr}, {"max_vms", nullptr}};
    // The optionals are tested for presence, not for their value, so a limit of 0 is sent as 0 and
    // not as null. Giving only maxVMs 3 sends a null daily limit beside "max_vms": 3, which lifts
    // the daily limit instead of keeping an earlier one.
    if (dailyLimitEUR) keys["daily_limit_eur"] = json::floatValue<Document>(*dailyLimitEUR);
    if (maxVMs) keys["max_vms"] = *maxVMs;
    return keys;
  };
  // The lambda captures the arguments by reference, which holds because the request is finished
  // before this method returns.
  return send<AgentBudget>(ctx, "PUT", apiPath("/agent-budgets/{}", {agent}), body);
}

void Client::deleteAgentBudget(const Context& ctx, std::string_view agent) {
  sendNothing(ctx, "DELETE", apiPath("/agent-budgets/{}", {agent}));
}

AgentKill Client::killAgent(const Context& ctx, std::string_view agent) {
  return sendEmpty<AgentKill>(ctx, "POST", apiPath("/agents/{}/kill", {agent}));
}

List<Approval> Client::listApprovals(const Context& ctx, std::string_view status) {
  Query query;
  // An empty status leaves the filter out of the query.
  if (!status.empty()) query.add("status", std::string(status));
  return getUnder<List<Approval>>(ctx, apiPath("/approvals") + query.text(), "approvals");
}

Approval Client::getApproval(const Context& ctx, std::string_view approvalID) {
  return get<Approval>(ctx, apiPath("/approvals/{}", {approvalID}));
}

// The decision is the last path segment, not a body field: approval 7 with "deny" gives a path
// ending in /approvals/7/deny.
Approval Client::decideApproval(const Context& ctx, std::string_view approvalID, std::string_view decision) {
  return sendEmpty<Approval>(ctx, "POST", apiPath("/approvals/{}/{}", {approvalID, decision}));
}

void Client::setAgentApproval(const Context& ctx, std::string_view agent, Approvals approvals) {
  // The enum goes out as a boolean, so Approvals::notRequired becomes false.
  sendOnly(ctx, "PUT", apiPath("/agent-policies/{}", {agent}),
           Document{{"require_approval", approvals == Approvals::required}});
}

}  // namespace vorn::client
