/*
 * Builds the "tokens create" command. The flags fill one options object shared with run, which
 * checks it locally, looks up the project if one is given, asks the client for the token and
 * prints the result. The order matters: checkCreate runs before any request, and the token text is
 * printed last, under the notice that it is shown once.
 */
#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "client/client.h"
#include "cmd/tokens/tokens.h"
#include "session/project_lookup.h"

namespace vorn::cmd {

namespace {

constexpr int kMaxExpiryDays = 3650;
constexpr int kMaxAgentExpiryDays = 30;

struct TokenCreateOptions {
  std::string name;
  std::string scope;
  // 0 stands for no end date or, with an agent, for the one day the help text names.
  int expires = 0;
  std::string project;
  // Empty for an ordinary token; any other value makes checkCreate apply the tighter agent limits.
  std::string agent;
};

// Refuses what the platform would refuse, before anything is sent.
void checkCreate(const TokenCreateOptions& opts) {
  if (opts.scope != "deploy" && opts.scope != "read" && opts.scope != "all") {
    throw Error("--scope must be deploy, read or all");
  }
  // Both ends are allowed: 0 and 3650 pass, -1 and 3651 throw.
  if (opts.expires < 0 || opts.expires > kMaxExpiryDays) {
    throw Error("--expires must be between 1 and 3650 days, or 0 for no end date");
  }
  // An ordinary token is done here. With an agent, 30 days pass and 31 throw, while 0 passes and
  // is sent on as it is.
  if (opts.agent.empty()) return;
  if (opts.scope == "all") throw Error("an agent token cannot have scope all: use --scope read or deploy");
  if (opts.expires > kMaxAgentExpiryDays) throw Error("an agent token lives at most 30 days");
}

void printCreated(std::ostream& out, const client::PATCreated& created, const std::string& project) {
  out << "Token successfully created!\n";
  out << fmt::format("ID:      {}\n", text::visible(created.id));
  out << fmt::format("Name:    {}\n", text::visible(created.name));
  out << fmt::format("Scope:   {}\n", text::visible(created.scope));
  // An unset and an empty agent both mean an ordinary token, so the line is left out.
  if (created.agent && !created.agent->empty()) {
    std::string agent = text::visible(*created.agent);
    out << fmt::format("Agent:   {} (revoke all of its tokens: vornctl tokens revoke-agent {})\n", agent, agent);
  }
  if (!project.empty()) {
    out << fmt::format("Project: {} (this token reaches no other project)\n", text::visible(project));
  }
  out << fmt::format("Expires: {}\n", text::visible(expiryText(created.expiresAt)));
  out << "\nIMPORTANT: Copy this token now. It will not be shown again.\n";
  out << fmt::format("Token: {}\n", text::visible(created.token));
}

}  // namespace

std::unique_ptr<cli::Command> tokensCreateCmd(session::DepsPtr deps) {
  // Shared because the flags are given pointers into it and run reads it after this function has
  // returned.
  auto opts = std::make_shared<TokenCreateOptions>();
  auto cmd = cli::Command::make({
      .use = "create",
      .shortHelp = "Create a new personal access token",
      .longHelp = "Create a new personal access token.\n"
                  "\n"
                  "With --agent it becomes an agent token for an AI agent: it lives a day unless\n"
                  "--expires says otherwise (30 at most), cannot have scope all, the audit log\n"
                  "names the agent next to you, and \"vornctl tokens revoke-agent NAME\" stops all\n"
                  "of that agent's tokens at once.",
      .example = "  vornctl tokens create --name ci --scope deploy --project web\n"
                 "  vornctl tokens create --name claude --agent claude-code --scope read --project web",
      .args = cli::noArgs(),
      .run =
          [deps, opts](cli::Command& cmd, const cli::Args&) {
            checkCreate(*opts);
            const Context& ctx = cmd.context();
            client::PATOptions options{.expiresInDays = opts->expires, .agent = opts->agent};
            // The client takes a project ID, so what was given is resolved first; with no project,
            // projectID stays unset and the token is not held to one.
            if (!opts->project.empty()) options.projectID = session::resolveProject(ctx, *deps, opts->project).id;
            auto created = withStep("create token", [&] {
              return deps->client->createPAT(ctx, opts->name, opts->scope, options);
            });
            // The Project line shows the flag's text, not the name of the resolved project.
            printCreated(cmd.out(), created, opts->project);
          },
  });
  auto& flags = cmd->flags();
  flags.addText("name", 0, &opts->name, "", "Name of the token (required)");
  flags.markRequired("name");
  flags.addText("scope", 0, &opts->scope, "deploy",
                "What the token may do: deploy (a pipeline), read (look, never change) or all");
  flags.addInt("expires", 0, &opts->expires, 0, "Days until the token stops working (0: no end date)");
  // Named like every project flag, so the workspace's project fills it.
  flags.addText("project", 0, &opts->project, "", "Hold the token to this project; it reaches no other");
  flags.addText("agent", 0, &opts->agent, "",
                "Make it an agent token for this AI agent (lowercase name, e.g. claude-code)");
  return cmd;
}

}  // namespace vorn::cmd
