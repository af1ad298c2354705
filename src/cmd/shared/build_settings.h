#pragma once

#include <string_view>

// Values fixed when the program is built (CMake cache variables
// VORN_SERVER_URL, VORN_AUTH_DOMAIN, VORN_CLIENT_ID, VORN_INGRESS_HOST).
namespace vorn::build {

extern const std::string_view ServerURL;
extern const std::string_view AuthDomain;
extern const std::string_view ClientID;
// Fully qualified, with its final dot.
extern const std::string_view IngressHost;

inline constexpr std::string_view Version = "v1.29.1";

}  // namespace vorn::build
