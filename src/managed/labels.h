#pragma once

#include <string_view>

#include "client/records.h"

namespace vorn::managed {

// The labels that mark a database deployment: its engine and the app it
// was made for.
inline constexpr std::string_view kEngineLabel = "vorn-managed-db";
inline constexpr std::string_view kForAppLabel = "vorn-db-for";

// True when the deployment carries a non-empty engine label.
bool isManagedDatabase(const client::Deployment& deployment);

}  // namespace vorn::managed
