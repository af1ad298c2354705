#pragma once

#include <memory>
#include <string>

#include "mcp/server.h"
#include "session/deps.h"

namespace vorn::cmd {

// The tool server of the mcp command: eleven tools that only read, and six
// that change deployments when writes are allowed, all acting with the
// Deps' client and within the project limit (empty for none).
std::unique_ptr<mcp::Server> newMCPServer(session::DepsPtr deps, bool allowWrites, const std::string& onlyProject);

}  // namespace vorn::cmd
