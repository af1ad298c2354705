#pragma once

#include <string>
#include <string_view>

#include "client/records.h"

namespace vorn::cmd {

// The value of the deployment's label, empty when it has none.
std::string labelOf(const client::Deployment& deployment, std::string_view key);

}  // namespace vorn::cmd
