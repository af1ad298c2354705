#pragma once

#include <string>

#include "cmd/platform_paths.h"

// The health of the app "shop" that a deploy waits on.
namespace vorn::cmd {

inline const std::string kStatusPath = kDeploymentsPath + "/shop/status";
// Healthy, with the new deployment d2 serving.
inline constexpr const char* kReady = R"({"nomad_status": "running", "healthy": true, "serving_deployment_id": "d2"})";

}  // namespace vorn::cmd
