/*
 * Lists and changes the environment variables of a deployment through the platform client. Listing
 * prints the map as the platform returns it. Setting and unsetting each pass an edit function to
 * changeEnv, which reads the current environment, refuses masked values, applies the edit to a
 * local copy, validates the result and sends it back whole. The edit functions never talk to the
 * platform themselves, so an edit that throws leaves the deployment as it was. deploymentsEnvCmd
 * hangs the three commands under one group.
 */
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/deployments/deployments.h"
#include "cmd/shared/flags.h"
#include "cmd/shared/name_checks.h"
#include "cmd/shared/project_command.h"

namespace vorn::cmd {

namespace {

using Env = std::map<std::string, std::string>;
using EnvChange = std::function<void(Env&)>;

constexpr const char* kEnvLongHelp =
    "Variables are normally set in vorn.toml and applied by a deploy. These commands\n"
    "change them on a deployment that is already running, which redeploys it with the\n"
    "new environment.\n"
    "\n"
    "  vornctl deployments env list my-app --project my-project\n"
    "  vornctl deployments env set my-app LOG_LEVEL=debug API_URL=https://api.example.com --project my-project\n"
    "  vornctl deployments env set my-app DB_PASSWORD=secret:DB_PASSWORD --project my-project\n"
    "  vornctl deployments env unset my-app LOG_LEVEL --project my-project\n"
    "\n"
    "A value of the form secret:NAME is replaced by the project secret NAME at deploy\n"
    "time (see: vornctl secrets). Values are shown as they were set, so secrets appear\n"
    "as their reference and never as the secret itself.";

// Marks a variable of a deployment made before the platform kept values as set.
constexpr const char* kMaskedValue = "***";

// Splits each pair at its first '=', so "URL=a=b" gives the name URL and the value "a=b". "KEY="
// is accepted and sets an empty value, while "KEY" and "=x" are refused.
Env parsePairs(const std::vector<std::string>& pairs) {
  Env env;
  for (const auto& pair : pairs) {
    auto equals = pair.find('=');
    if (equals == std::string::npos || equals == 0) {
      throw Error(fmt::format("{} is not KEY=VALUE", text::quoted(pair)));
    }
    // Assignment lets a later pair win over an earlier one with the same name: A=1 A=2 leaves A=2.
    env[pair.substr(0, equals)] = pair.substr(equals + 1);
  }
  return env;
}

// Copies the variables of the fetched deployment into an ordered map, which gives the list its
// order by name and gives changeEnv a copy of its own to edit.
Env currentEnv(const Context& ctx, const session::Deps& deps, const std::string& projectID, const std::string& app) {
  auto deployment = withStep("get deployment", [&] { return deps.client->getDeployment(ctx, projectID, app); });
  return Env(deployment.env.begin(), deployment.env.end());
}

// The platform takes the whole environment at once, so a change reads it,
// edits a copy and sends all of it back; nothing is sent when a step fails.
void changeEnv(cli::Command& cmd, const session::Deps& deps, const client::Project& project, const std::string& app,
               const EnvChange& change) {
  const Context& ctx = cmd.context();
  Env env = currentEnv(ctx, deps, project.id, app);
  // Sending a masked value back would overwrite the real one with the mask itself. The check
  // covers the whole environment and runs before the edit, so even a change that would replace or
  // remove the masked variable is refused.
  for (const auto& [name, value] : env) {
    if (value == kMaskedValue) {
      throw Error(fmt::format("{} was deployed before its variables were kept as set, so their values cannot be "
                              "read back; redeploy it once with vornctl deploy and try again",
                              text::visible(app)));
    }
  }
  // The edit may throw, as unset does for an unknown name; the environment is still local here, so
  // nothing has been sent.
  change(env);
  // Checks the edited environment as a whole, not just the names that were changed, and does so
  // before the request goes out.
  validateEnv(env);
  // Counted here because the map is moved from below, after which its size can no longer be relied
  // on.
  size_t count = env.size();
  // Made from a map, so that an environment emptied by the change is sent as
  // {} and not as null.
  client::TextMap sent(std::move(env));
  withStep("set environment", [&] { deps.client->setDeploymentEnv(ctx, project.id, app, sent); });
  cmd.out() << fmt::format("Environment of {} updated ({} variable(s)); it is being redeployed.\n",
                           text::quoted(app), count);
}

// The callback runs after this function has returned, so it holds deps by value and not by
// reference.
std::unique_ptr<cli::Command> envListCmd(session::DepsPtr deps) {
  return appCommand(deps, {.use = "list <app>", .shortHelp = "List the environment variables of a deployment"},
                    [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
                      const std::string& app = args[0];
                      Env env = currentEnv(cmd.context(), *deps, project.id, app);
                      // Prints a sentence for an empty environment, since the loop below would
                      // otherwise leave the user with no output.
                      if (env.empty()) {
                        cmd.out() << fmt::format("{} has no environment variables.\n", text::visible(app));
                        return;
                      }
                      for (const auto& [name, value] : env) {
                        cmd.out() << fmt::format("{}={}\n", text::visible(name), text::visible(value));
                      }
                    });
}

// Built by hand, not with appCommand: its pairs are checked before the app.
std::unique_ptr<cli::Command> envSetCmd(session::DepsPtr deps) {
  // The flag writes through a raw pointer to this string while the command line is parsed, and the
  // callback reads it later. The callback's copy of the shared pointer keeps it alive until then.
  auto project = std::make_shared<std::string>();
  auto cmd = cli::Command::make({
      .use = "set <app> KEY=VALUE...",
      .shortHelp = "Set one or more environment variables; the deployment is redeployed",
      .args = cli::minimumArgs(2),
      .run =
          [deps, project](cli::Command& cmd, const cli::Args& args) {
            // The first argument is the app, the rest are pairs; minimumArgs(2) guarantees that
            // begin() + 1 starts at a real pair. Parsing comes before projectOfApp, so a malformed
            // pair fails first.
            Env pairs = parsePairs({args.begin() + 1, args.end()});
            const std::string& app = args[0];
            // Merges the pairs into the current environment and leaves other variables alone: A=1
            // B=2 changed with B=3 C=4 becomes A=1 B=3 C=4. Capturing the pairs by reference works
            // because changeEnv calls the edit before it returns.
            changeEnv(cmd, *deps, projectOfApp(cmd.context(), *deps, *project, app), app, [&](Env& env) {
              for (const auto& [name, value] : pairs) env[name] = value;
            });
          },
  });
  projectFlag(*cmd, project.get());
  return cmd;
}

std::unique_ptr<cli::Command> envUnsetCmd(session::DepsPtr deps) {
  return appCommand(deps,
                    {.use = "unset <app> KEY...",
                     .shortHelp = "Remove one or more environment variables; the deployment is redeployed",
                     .args = cli::minimumArgs(2)},
                    [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
                      const std::string& app = args[0];
                      changeEnv(cmd, *deps, project, app, [&](Env& env) {
                        for (auto name = args.begin() + 1; name != args.end(); ++name) {
                          // erase returns how many entries it removed, so 0 means the name is not
                          // there. Throwing leaves changeEnv before its send: unsetting A and a
                          // missing B removes neither. Naming A twice fails too, as the first pass
                          // has already erased it.
                          if (env.erase(*name) == 0) {
                            throw Error(fmt::format("{} has no variable {}", text::visible(app), text::quoted(*name)));
                          }
                        }
                      });
                    });
}

}  // namespace

// The group has no action of its own; the work is done by the three commands added to it, which
// are built from the same deps.
std::unique_ptr<cli::Command> deploymentsEnvCmd(session::DepsPtr deps) {
  auto group = cli::Command::make({
      .use = "env",
      .shortHelp = "Show or change the environment variables of a deployment",
      .longHelp = kEnvLongHelp,
  });
  group->add(envListCmd(deps));
  group->add(envSetCmd(deps));
  group->add(envUnsetCmd(deps));
  return group;
}

}  // namespace vorn::cmd
