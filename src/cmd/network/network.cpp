#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "client/client.h"
#include "cmd/pipeline/egress.h"
#include "cmd/shared/egress_rules.h"
#include "cmd/shared/families.h"
#include "cmd/shared/flags.h"
#include "cmd/shared/project_command.h"
#include "session/project_lookup.h"

namespace vorn::cmd {

namespace {

constexpr const char* kNetworkLongHelp =
    "Every app, database and sandbox of a project shares one outbound network, and\n"
    "a list of destinations decides where it may connect.\n"
    "\n"
    "Modes:\n"
    "  allow  only the listed destinations (and the platform's private ranges)\n"
    "  deny   everything except the listed destinations\n"
    "  off    no list: everything (the list is kept)\n"
    "\n"
    "A destination is an IP address, a network or a hostname, with an optional port\n"
    "and protocol:\n"
    "  api.example.com:443     hostname, port 443, TCP and UDP\n"
    "  203.0.113.0/24          a network, every port\n"
    "  192.0.2.53:53/udp       one address, one port, UDP only\n"
    "  [2001:db8::/32]:443     IPv6 in brackets when a port follows\n"
    "\n"
    "Hostnames are looked up when the list is saved and every few minutes after.\n"
    "\n"
    "Examples:\n"
    "  vornctl network show --project p\n"
    "  vornctl network set --project p --mode allow --rule api.example.com:443 --rule 10.0.0.0/8\n"
    "  vornctl network add --project p 203.0.113.0/24\n"
    "  vornctl network remove --project p 203.0.113.0/24\n"
    "  vornctl network set --project p --mode off\n"
    "\n"
    "Requests from the internet to public apps are not affected; keep an app off\n"
    "the internet with private = true in vorn.toml. The operator can also block a\n"
    "project as a whole; \"show\" says so.";

client::ProjectEgress currentEgress(const Context& ctx, const session::Deps& deps, const std::string& projectID) {
  return withStep("get network", [&] { return deps.client->getProjectEgress(ctx, projectID); });
}

std::unique_ptr<cli::Command> networkShowCmd(session::DepsPtr deps) {
  return projectCommand(deps, {.use = "show", .shortHelp = "Show the project's outbound list", .args = cli::noArgs()},
                        [deps](cli::Command& cmd, const cli::Args&, const client::Project& project) {
                          printEgress(cmd.out(), currentEgress(cmd.context(), *deps, project.id));
                        });
}

struct EgressSetOptions {
  std::string project;
  std::string mode;
  std::vector<std::string> rules;
};

// set, add and remove are built by hand, not with projectCommand: their rules
// are checked before the project is looked up.
std::unique_ptr<cli::Command> networkSetCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<EgressSetOptions>();
  auto cmd = cli::Command::make({
      .use = "set",
      .shortHelp = "Replace the project's outbound list",
      .args = cli::noArgs(),
      .run =
          [deps, opts](cli::Command& cmd, const cli::Args&) {
            const Context& ctx = cmd.context();
            auto rules = parseRules(opts->rules);
            auto found = session::resolveProject(ctx, *deps, opts->project);
            // Switching the list off keeps its destinations for later.
            if (!cmd.flagChanged("rule") && opts->mode == "off") {
              rules = currentEgress(ctx, *deps, found.id).rules;
            }
            saveEgress(ctx, *deps, cmd.out(), found.id, opts->mode, rules);
          },
  });
  projectFlag(*cmd, &opts->project);
  cmd->flags().addText("mode", 0, &opts->mode, "", "allow, deny or off (required)");
  cmd->flags().markRequired("mode");
  cmd->flags().addList("rule", 0, &opts->rules, {},
                       "Destination such as api.example.com:443 or 10.0.0.0/8 (repeatable)");
  return cmd;
}

std::unique_ptr<cli::Command> networkEditCmd(session::DepsPtr deps, RuleEdit edit) {
  auto project = std::make_shared<std::string>();
  bool adding = edit == RuleEdit::add;
  auto cmd = cli::Command::make({
      .use = adding ? "add <rule>..." : "remove <rule>...",
      .shortHelp = adding ? cli::HelpText("Add destinations to the list")
                          : cli::HelpText("Remove destinations from the list"),
      .args = cli::minimumArgs(1),
      .run =
          [deps, project, edit](cli::Command& cmd, const cli::Args& args) {
            const Context& ctx = cmd.context();
            auto given = parseRules(args);
            auto found = session::resolveProject(ctx, *deps, *project);
            auto current = currentEgress(ctx, *deps, found.id);
            auto edited = editRules(current.rules, given, edit);
            if (edit == RuleEdit::remove && edited.size() == current.rules.size()) {
              throw Error("none of these is on the list");
            }
            saveEgress(ctx, *deps, cmd.out(), found.id, current.mode, edited);
          },
  });
  projectFlag(*cmd, project.get());
  return cmd;
}

}  // namespace

std::unique_ptr<cli::Command> networkCmd(session::DepsPtr deps) {
  auto group = cli::Command::make({
      .use = "network",
      .shortHelp = "Allow or deny outbound connections of a project",
      .longHelp = kNetworkLongHelp,
  });
  group->add(networkShowCmd(deps));
  group->add(networkSetCmd(deps));
  group->add(networkEditCmd(deps, RuleEdit::add));
  group->add(networkEditCmd(deps, RuleEdit::remove));
  return group;
}

}  // namespace vorn::cmd
