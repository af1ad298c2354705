/*
 * Builds the command that offers the platform's tools to an AI agent, over standard input and
 * output or over HTTP. Flag parsing fills one shared set of options, and the run step reads it
 * afterwards to pick the transport: an empty listen address means stdio. In stdio mode a single
 * tool server acts with the session's own Deps. In HTTP mode those Deps give only the API base
 * URL, and the tools act with the token each request brings.
 */
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/interrupt.h"
#include "base/logger.h"
#include "cmd/mcp/http_mode.h"
#include "cmd/mcp/tool_table.h"
#include "cmd/shared/families.h"
#include "mcp/serve.h"

namespace vorn::cmd {

namespace {

// The flags are spelled out here by hand, so renaming one below means changing this text too.
constexpr const char* kMcpLongHelp =
    "Run a Model Context Protocol server. An MCP client such as Claude Code,\n"
    "Claude Desktop or Cursor gets tools to list projects and deployments, read\n"
    "status, logs, events, metrics and revisions.\n"
    "\n"
    "By default every tool only reads. --allow-writes adds start, stop, restart,\n"
    "rollback and run-job; the client marks stop and rollback as destructive.\n"
    "--only-project limits every tool to one project.\n"
    "\n"
    "There is no tool for secret values or for a shell: a secret passed through a\n"
    "model's context is no longer secret, and a shell is everything at once.\n"
    "\n"
    "Local (stdio): the client starts vornctl and talks over stdin/stdout, with your\n"
    "login or VORN_TOKEN. Give it a token that can do no more than the agent needs,\n"
    "for example a read-only or project-scoped one from \"vornctl tokens create\":\n"
    "\n"
    "  claude mcp add ambrelforge -- vornctl mcp --only-project my-project\n"
    "  {\"mcpServers\": {\"ambrelforge\": {\"command\": \"vornctl\",\n"
    "    \"args\": [\"mcp\", \"--allow-writes\", \"--only-project\", \"my-project\"],\n"
    "    \"env\": {\"VORN_TOKEN\": \"...\"}}}}\n"
    "\n"
    "Hosted (HTTP): --listen serves Streamable HTTP on POST /mcp. It stores no\n"
    "login: every request brings its own platform token as \"Authorization: Bearer\",\n"
    "and the tools act with exactly that token. Run it behind TLS.\n"
    "\n"
    "  vornctl mcp --listen :8080\n"
    "  claude mcp add --transport http ambrelforge https://mcp.your-host.example/mcp \\\n"
    "    --header \"Authorization: Bearer $VORN_TOKEN\"";

struct McpOptions {
  bool allowWrites = false;
  std::string onlyProject;
  std::string listen;
  // Passed on in HTTP mode alone; stdio mode does not look at it.
  std::vector<std::string> allowedOrigins;
};

void runMcp(cli::Command& cmd, const session::DepsPtr& deps, const McpOptions& opts) {
  // Standard output may carry the protocol: the log goes elsewhere, and a
  // client that went away ends the server with an error, not a signal.
  logging::useStandardError();
  std::signal(SIGPIPE, SIG_IGN);
  if (!opts.listen.empty()) {
    // A stop answers the calls in flight first, since a write may already
    // have reached the platform; a second one does not wait for them.
    Context ctx = cmd.context().withCancel();
    // Made from a fresh context, not from the command's, so that ending the command's context
    // begins the stop without also cutting short the calls in flight.
    Context hurry = Context().withCancel();
    // Has to be in place before serving starts, since serveMCPHTTP returns only once serving is
    // over.
    CancelOnInterrupt stop(ctx, WatchedSignals::stops, hurry);
    serveMCPHTTP(ctx, hurry, *deps, opts.listen, opts.allowedOrigins, opts.allowWrites, opts.onlyProject,
                 cmd.err());
    return;
  }
  auto server = newMCPServer(deps, opts.allowWrites, opts.onlyProject);
  // The count shows what the write switch did: 11 tools without it, 17 with it.
  cmd.err() << fmt::format("vornctl mcp: {} tools, writes {}\n", server->toolNames().size(),
                           opts.allowWrites ? "allowed" : "off")
            << std::flush;
  mcp::serve(cmd.context(), *server, cmd.in(), cmd.out());
}

}  // namespace

std::unique_ptr<cli::Command> mcpCmd(session::DepsPtr deps) {
  // The flags below write through plain pointers into this object, and the run closure reads it
  // later. The closure's share of the ownership keeps it alive after this function returns.
  auto opts = std::make_shared<McpOptions>();
  auto cmd = cli::Command::make({
      .use = "mcp",
      .shortHelp = "Run an MCP server so AI agents can work with the platform",
      .longHelp = kMcpLongHelp,
      .args = cli::noArgs(),
      .run = [deps, opts](cli::Command& cmd, const cli::Args&) { runMcp(cmd, deps, *opts); },
  });
  auto& flags = cmd->flags();
  flags.addToggle("allow-writes", 0, &opts->allowWrites, false,
                  "Also offer tools that start, stop, restart, roll back and run jobs");
  flags.addText("only-project", 0, &opts->onlyProject, "", "Limit every tool to this project");
  flags.addText("listen", 0, &opts->listen, "", "Serve MCP over HTTP on this address (e.g. :8080) instead of stdio");
  flags.addCommaList("allowed-origin", 0, &opts->allowedOrigins, {},
                     "Browser origin allowed to call the HTTP server (repeatable)");
  return cmd;
}

}  // namespace vorn::cmd
