#pragma once

#include <string>

// Paths of the fake platform that the tests of several commands ask for: the
// project "shop" (id p1) with its app "web", and the signed-in user's tokens
// and notification channels.
namespace vorn::cmd {

inline const std::string kProjectPath = "/api/v1/projects/p1";
inline const std::string kDeploymentsPath = kProjectPath + "/deployments";
inline const std::string kWebPath = kDeploymentsPath + "/web";
inline const std::string kVolumesPath = kProjectPath + "/volumes";

inline constexpr const char* kTokensPath = "/api/v1/tokens";
inline const std::string kChannelsPath = "/api/v1/orgs/me/channels";

}  // namespace vorn::cmd
