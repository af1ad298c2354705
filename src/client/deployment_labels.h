#pragma once

#include <string>
#include <string_view>

#include "client/records.h"

namespace vorn::client {

// The value of the deployment's label, empty when it has none.
std::string labelOf(const Deployment& deployment, std::string_view key);

}  // namespace vorn::client
