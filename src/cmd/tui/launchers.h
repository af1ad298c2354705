#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "base/context.h"
#include "cli/command.h"
#include "session/deps.h"
#include "tui/state/services.h"

// The child processes of the terminal view: vornctl itself, run with the
// terminal handed over, as a console, or with its output captured.
namespace vorn::cmd {

// What every child is made from. The root's flags and the client's
// organisation are read again for each child, so a child started after an
// organisation switch gets the new one.
struct Launcher {
  std::string self;  // the program's own path
  const cli::Command* root = nullptr;
  session::DepsPtr deps;
};

// The running program's path, else the name it was started under.
std::string selfPath();

// This process's environment with VORN_ORG (the selected organisation),
// VORN_TOKEN (from --token) and VORN_WORKSPACE (from --workspace) put in
// place of inherited entries of those names, each only when not empty.
std::vector<std::string> childEnv(const cli::Command& root, const session::Deps& deps);

// The script of the command launcher: the command, then its exit status and
// a wait for enter; the shell ends with the command's own status, so a
// failed command shows as failed.
extern const std::string kRunScript;
// The script of the console launcher: a wait for enter only after a failure.
extern const std::string kConsoleScript;

// "/bin/sh -c <script> <self> <args...>": the shell sees self as "$0" and
// the arguments as "$@".
tui::ChildProcess launchShell(const Launcher& l, const std::string& script, const std::vector<std::string>& args);
tui::ChildProcess commandProcess(const Launcher& l, const std::vector<std::string>& args);
// "sandbox console" for a sandbox, else "console", on the app of the project.
tui::ChildProcess consoleProcess(const Launcher& l, const std::string& project, const std::string& app,
                                 const std::string& kind);

struct CaptureLimits {
  std::chrono::milliseconds deadline = std::chrono::seconds(60);
  size_t maxBytes = size_t{8} << 20;
};

// Runs vornctl with the arguments to its end, with NO_COLOR=1 and no input,
// and gives its standard output and error together. Output past the limit
// is dropped behind a visible mark; after the deadline the child is killed.
tui::Captured capture(const Context& ctx, const Launcher& l, const std::vector<std::string>& args,
                      const CaptureLimits& limits = {});

}  // namespace vorn::cmd
