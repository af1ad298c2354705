// Events, metrics, alerts, logs, remote access and audit.

#include "client/calls.h"
#include "client/request_path.h"

namespace vorn::client {

DeploymentEvents Client::listDeploymentEvents(const Context& ctx, std::string_view projectID, std::string_view app,
                                              int64_t limit) {
  Query query;
  // A limit of 0 or below means no limit was asked for, and the key is left out. A limit of 50
  // adds limit=50 to the query.
  if (limit > 0) query.add("limit", std::to_string(limit));
  return get<DeploymentEvents>(ctx, apiPath("/projects/{}/deployments/{}/events", {projectID, app}) + query.text());
}

DeploymentMetrics Client::getDeploymentMetrics(const Context& ctx, std::string_view projectID, std::string_view app,
                                               std::string_view range) {
  Query query;
  // An empty range is not sent as an empty value; the key is dropped, so the request carries no
  // choice of range.
  if (!range.empty()) query.add("range", std::string(range));
  return get<DeploymentMetrics>(ctx, apiPath("/projects/{}/deployments/{}/metrics", {projectID, app}) + query.text());
}

List<DeploymentAlert> Client::listDeploymentAlerts(const Context& ctx, std::string_view projectID,
                                                   std::string_view app) {
  // The list sits under the "alerts" key of the reply, not at its top level.
  return getUnder<List<DeploymentAlert>>(ctx, apiPath("/projects/{}/deployments/{}/alerts", {projectID, app}),
                                         "alerts");
}

DeploymentAlert Client::putDeploymentAlert(const Context& ctx, std::string_view projectID, std::string_view app,
                                           const DeploymentAlertRequest& request) {
  // The path names no alert id, unlike the one in deleteDeploymentAlert, so what tells alerts
  // apart here has to be in the request body.
  return send<DeploymentAlert>(ctx, "PUT", apiPath("/projects/{}/deployments/{}/alerts", {projectID, app}), request);
}

void Client::deleteDeploymentAlert(const Context& ctx, std::string_view projectID, std::string_view app,
                                   std::string_view alertID) {
  sendNothing(ctx, "DELETE", apiPath("/projects/{}/deployments/{}/alerts/{}", {projectID, app, alertID}));
}

LogHistory Client::getLogHistory(const Context& ctx, std::string_view projectID, std::string_view app,
                                 std::string_view since, std::string_view until, std::string_view search,
                                 int64_t limit) {
  // Each filter is optional and is left out when empty, or for limit when 0 or below. The texts
  // for since and until are passed on as given, with no parsing or check that one comes before the
  // other.
  Query query;
  if (!since.empty()) query.add("since", std::string(since));
  if (!until.empty()) query.add("until", std::string(until));
  // The search text is sent under the short key "q", which differs from the parameter's name.
  if (!search.empty()) query.add("q", std::string(search));
  if (limit > 0) query.add("limit", std::to_string(limit));
  // The "?" is written even for an empty query.
  std::string text = query.text();
  // With no filters the path ends in "logs/history?", and with only a limit of 100 it ends in the
  // text of that one-key query. The other calls in these client operations append the query text
  // as it is, so this path must not be simplified to match them.
  std::string path = apiPath("/projects/{}/deployments/{}/logs/history", {projectID, app}) +
                     (text.empty() ? "?" : text);
  return get<LogHistory>(ctx, path);
}

ExecSession Client::issueExecSession(const Context& ctx, std::string_view projectID, std::string_view app,
                                     const ExecSessionRequest& request) {
  // The reply's certificate belongs to the public key in this request, so the caller has to keep
  // the matching private key until the session is opened.
  return send<ExecSession>(ctx, "POST", apiPath("/projects/{}/deployments/{}/exec-sessions", {projectID, app}),
                           request);
}

AuditLog Client::listAudit(const Context& ctx, int64_t limit, int64_t offset) {
  Query query;
  if (limit > 0) query.add("limit", std::to_string(limit));
  // An offset of 0 is the start of the list and needs no key. Limit 20 with offset 40 sends both,
  // and limit 20 with offset 0 sends the limit alone.
  if (offset > 0) query.add("offset", std::to_string(offset));
  return get<AuditLog>(ctx, apiPath("/audit") + query.text());
}

}  // namespace vorn::client
