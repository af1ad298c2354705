#pragma once

#include <string>
#include <vector>

#include "client/records.h"

// The addresses of a project's apps, as the domains list and the terminal
// view's Domains table show them.
namespace vorn::session {

struct DomainRow {
  std::string domain;
  std::string app;
  std::string kind;  // "platform" for the app's own host name, "custom" for one the user brings

  bool operator==(const DomainRow&) const = default;
};

// The deployment's custom domains: the first non-empty label of
// vorn-custom-domains and vorn.custom_domains, split at commas, the names
// trimmed and empty ones dropped.
std::vector<std::string> appDomains(const client::Deployment& deployment);

// The host name and custom domains of the newest deployment of each app,
// sorted by domain (rows of equal domains in no fixed order).
std::vector<DomainRow> projectDomains(const std::vector<client::Deployment>& deployments);

}  // namespace vorn::session
