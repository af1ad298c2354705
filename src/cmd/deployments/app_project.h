#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/context.h"
#include "cli/command.h"
#include "client/records.h"
#include "session/deps.h"

// What the commands of the deployments group share: each acts on one app of
// a project.
namespace vorn::cmd {

// The project of a command that acts on one of its apps: the app name, which
// goes into request paths, passes the client's path checks first, so a name
// with control characters is refused before any request; then the project
// is looked up by name (the errors of session::resolveProject).
client::Project projectOfApp(const Context& ctx, const session::Deps& deps, const std::string& project,
                             const std::string& app);

// What such a command does once the project of the app is known.
using AppAction = std::function<void(cli::Command& cmd, const client::Project& project, const std::string& app)>;

// A command with the given use line and help texts that takes exactly one
// argument, the app, and its own required --project flag; it finds the
// project with projectOfApp and acts.
std::unique_ptr<cli::Command> appCommand(session::DepsPtr deps, cli::CommandSpec spec, AppAction act);

}  // namespace vorn::cmd
