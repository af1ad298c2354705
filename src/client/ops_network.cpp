// Custom domains and outbound network rules.

#include "client/calls.h"
#include "client/request_path.h"

namespace vorn::client {

using json::Document;

DomainChallenge Client::domainChallenge(const Context& ctx, std::string_view projectID, std::string_view domain) {
  std::string query = Query().add("domain", std::string(domain)).text();
  return get<DomainChallenge>(ctx, apiPath("/projects/{}/domains/challenge", {projectID}) + query);
}

DomainChallenge Client::verifyDomain(const Context& ctx, std::string_view projectID, std::string_view domain) {
  return send<DomainChallenge>(ctx, "POST", apiPath("/projects/{}/domains/verify", {projectID}),
                               Document{{"domain", std::string(domain)}});
}

ProjectEgress Client::getProjectEgress(const Context& ctx, std::string_view projectID) {
  return get<ProjectEgress>(ctx, apiPath("/projects/{}/egress", {projectID}));
}

ProjectEgress Client::setProjectEgress(const Context& ctx, std::string_view projectID, std::string_view mode,
                                       const std::vector<EgressRule>& rules) {
  // Each rule as its own key list, so an empty proto and a zero port are left
  // out rule by rule; what the platform resolved is never sent back.
  Document list = Document::array();
  for (const EgressRule& rule : rules) {
    Document entry{{"target", rule.target}};
    if (!rule.proto.empty()) entry["proto"] = rule.proto;
    if (rule.port != 0) entry["port"] = rule.port;
    list.push_back(std::move(entry));
  }
  return send<ProjectEgress>(ctx, "PUT", apiPath("/projects/{}/egress", {projectID}),
                             Document{{"mode", std::string(mode)}, {"rules", std::move(list)}});
}

}  // namespace vorn::client
