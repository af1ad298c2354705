#pragma once

#include <vector>

#include "client/records.h"

namespace vorn::session {

// One deployment per app name, the one with the greatest created_at text
// (the first of equal ones), ordered by app name.
std::vector<client::Deployment> newestPerApp(const std::vector<client::Deployment>& deployments);

}  // namespace vorn::session
