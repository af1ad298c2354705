#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/context.h"
#include "cli/command.h"
#include "client/records.h"
#include "session/deps.h"

// Commands that act in one project, named by their required --project flag:
// the project is looked up first, then the command does its work.
namespace vorn::cmd {

// The project of a command that acts on one of its apps: the app name, which
// goes into request paths, passes the client's path checks first, so a name
// with control characters is refused before any request; then the project
// is looked up by name (the errors of session::resolveProject).
client::Project projectOfApp(const Context& ctx, const session::Deps& deps, const std::string& project,
                             const std::string& app);

// What such a command does once its project is known. The project's name is
// the one given to --project: the look-up matches it exactly.
using ProjectAction = std::function<void(cli::Command& cmd, const cli::Args& args, const client::Project& project)>;

// Refuses arguments or flags that cannot work, before anything is sent.
using InputCheck = std::function<void(const cli::Command& cmd, const cli::Args& args)>;

// A command with the given use line, help texts and argument rule and its
// own --project flag; it looks the project up and acts. The check, when
// given, runs first.
std::unique_ptr<cli::Command> projectCommand(session::DepsPtr deps, cli::CommandSpec spec, ProjectAction act);
std::unique_ptr<cli::Command> projectCommand(session::DepsPtr deps, cli::CommandSpec spec, InputCheck check,
                                             ProjectAction act);

// A project command whose first argument is an app: it takes exactly that
// one argument unless the declaration sets a rule of its own, and finds the project
// with projectOfApp. The check, when given, runs before the app's.
std::unique_ptr<cli::Command> appCommand(session::DepsPtr deps, cli::CommandSpec spec, ProjectAction act);
std::unique_ptr<cli::Command> appCommand(session::DepsPtr deps, cli::CommandSpec spec, InputCheck check,
                                         ProjectAction act);

}  // namespace vorn::cmd
