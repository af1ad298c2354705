/*
 * Each call builds a new server, which the caller then owns. The handlers capture nothing and
 * ignore the context, so what a tool call gives depends on its arguments alone and calls cannot
 * affect each other.
 */
#include "fuzz/echo_tools.h"

#include "base/error.h"

namespace vorn::fuzz {

std::unique_ptr<mcp::Server> echoToolServer() {
  auto server = std::make_unique<mcp::Server>("vornctl", "v1.29.1", "Tools of the fuzz run.");
  server->add({.name = "echo",
               .description = "Gives back its arguments.",
               .readOnly = true,
               .handler = [](const Context&, const mcp::Arguments& args) { return mcp::ToolResult::value(args); }});
  server->add({.name = "fail",
               .description = "Fails.",
               .destructive = true,
               .handler = [](const Context&, const mcp::Arguments&) -> mcp::ToolResult {
                 throw Error("refused");
               }});
  return server;
}

}  // namespace vorn::fuzz
