/*
 * Builds the rows of a project's addresses. The deployments are first cut down to one per app;
 * each of those gives a row for its host name, if it has one, and one for each custom domain read
 * from its labels.
 */
#include "session/domain_rows.h"

#include <algorithm>
#include <string_view>

#include "base/text.h"
#include "client/deployment_labels.h"
#include "session/newest_deployments.h"

namespace vorn::session {

namespace {

// The deploy writes the first; the second is only read.
constexpr std::string_view kCustomDomainLabels[] = {"vorn-custom-domains", "vorn.custom_domains"};

}  // namespace

std::vector<std::string> appDomains(const client::Deployment& deployment) {
  for (std::string_view key : kCustomDomainLabels) {
    std::string value = client::labelOf(deployment, key);
    if (value.empty()) continue;
    std::vector<std::string> domains;
    // A value of "a, ,b" gives a and b.
    for (const std::string& piece : text::split(value, ",")) {
      std::string domain = text::trimSpace(piece);
      if (!domain.empty()) domains.push_back(std::move(domain));
    }
    // The first non-empty label settles it even when it yields no names: a value of "," returns an
    // empty list without a look at the second label.
    return domains;
  }
  return {};
}

std::vector<DomainRow> projectDomains(const std::vector<client::Deployment>& deployments) {
  std::vector<DomainRow> rows;
  for (const client::Deployment& deployment : newestPerApp(deployments)) {
    if (!deployment.hostname.empty()) rows.push_back({deployment.hostname, deployment.appName, "platform"});
    for (std::string& domain : appDomains(deployment)) {
      rows.push_back({std::move(domain), deployment.appName, "custom"});
    }
  }
  std::sort(rows.begin(), rows.end(), [](const DomainRow& a, const DomainRow& b) { return a.domain < b.domain; });
  return rows;
}

}  // namespace vorn::session
