// Custom domains and outbound network rules.

#include "client/calls.h"
#include "client/request_path.h"

namespace vorn::client {

using json::Document;

DomainChallenge Client::domainChallenge(const Context& ctx, std::string_view projectID, std::string_view domain) {
  // The domain travels in the query string here, while verifyDomain puts the same value in a JSON
  // body. Query's text is added after apiPath has filled the project id, so the domain is never
  // treated as a path segment.
  std::string query = Query().add("domain", std::string(domain)).text();
  return get<DomainChallenge>(ctx, apiPath("/projects/{}/domains/challenge", {projectID}) + query);
}

DomainChallenge Client::verifyDomain(const Context& ctx, std::string_view projectID, std::string_view domain) {
  // The reply decodes into the same record as domainChallenge, so callers can handle both results
  // alike.
  return send<DomainChallenge>(ctx, "POST", apiPath("/projects/{}/domains/verify", {projectID}),
                               Document{{"domain", std::string(domain)}});
}

ProjectEgress Client::getProjectEgress(const Context& ctx, std::string_view projectID) {
  return get<ProjectEgress>(ctx, apiPath("/projects/{}/egress", {projectID}));
}

ProjectEgress Client::setProjectEgress(const Context& ctx, std::string_view projectID, std::string_view mode,
                                       const std::vector<EgressRule>& rules) {
  SetEgressRequest request{.mode = std::string(mode)};
  // Copies target, proto and port one by one, keeping the order of the caller's rules. With no
  // rules the loop adds nothing, and the request still goes out with its mode.
  for (const EgressRule& rule : rules) request.rules.push_back({rule.target, rule.proto, rule.port});
  return send<ProjectEgress>(ctx, "PUT", apiPath("/projects/{}/egress", {projectID}), request);
}

}  // namespace vorn::client
