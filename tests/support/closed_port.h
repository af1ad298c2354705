#pragma once

#include <string>

namespace vorn::testing {

// A port on 127.0.0.1 that nothing listens on and whose number holds the
// given digits ("404" gives 4040 or the like), below the range the system
// hands out, so that a refused connection's message holds them too.
int closedPortWith(const std::string& digits);

}  // namespace vorn::testing
