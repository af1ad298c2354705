#pragma once

#include <memory>

#include "client/client.h"
#include "tui/state/api.h"

namespace vorn::tui {

// The API answered by the platform client.
std::shared_ptr<API> clientAPI(std::shared_ptr<client::Client> client);

}  // namespace vorn::tui
