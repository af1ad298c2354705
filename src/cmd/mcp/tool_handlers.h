#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/context.h"
#include "client/records.h"
#include "mcp/server.h"
#include "session/deps.h"

namespace vorn::cmd {

// The most log lines get_logs asks for, whatever the agent wants.
inline constexpr int64_t kMaxLogLines = 500;

// The operations behind the tools: each checks and resolves the project and
// app it names, asks the platform with the Deps' client and gives a text or
// a record for the model. Their errors are what the agent reads.
class McpTools {
 public:
  // An empty onlyProject lets every project be used.
  McpTools(session::DepsPtr deps, std::string onlyProject);

  mcp::ToolResult balance(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult projects(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult deployments(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult deployment(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult logs(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult events(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult metrics(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult revisions(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult network(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult approval(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult secretNames(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult restart(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult start(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult stop(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult rollback(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult deployImage(const Context& ctx, const mcp::Arguments& args) const;
  mcp::ToolResult runJob(const Context& ctx, const mcp::Arguments& args) const;

 private:
  // The project the "project" argument names, within the project limit.
  client::Project project(const Context& ctx, const mcp::Arguments& args) const;
  // The project, then the "app" argument.
  std::pair<client::Project, std::string> target(const Context& ctx, const mcp::Arguments& args) const;

  session::DepsPtr deps_;
  std::string onlyProject_;
};

}  // namespace vorn::cmd
