#pragma once

#include <memory>

#include "mcp/server.h"

namespace vorn::fuzz {

// A tool server without a platform behind it: "echo" gives back its
// arguments as a value, "fail" throws, so that messages reach every path of
// the protocol.
std::unique_ptr<mcp::Server> echoToolServer();

}  // namespace vorn::fuzz
