/*
 * Gives the replaceable function values their default behaviour: two console checks and a secret
 * store that runs the gh tool. Callers go through the variables, so assigning another function
 * changes what later calls do.
 */
#include "cmd/services.h"

#include <unistd.h>

#include <fmt/format.h>

#include "base/console.h"
#include "base/error.h"
#include "base/process.h"
#include "base/text.h"

namespace vorn::cmd {

std::function<bool()> isInteractive = [] {
  return console::isTerminal(STDIN_FILENO) && console::isTerminal(STDOUT_FILENO);
};

std::function<bool()> stdinIsTerminal = [] { return console::isTerminal(STDIN_FILENO); };

std::function<void(const Context&, const std::string&, const std::string&)> setRepoSecret =
    [](const Context& ctx, const std::string& name, const std::string& value) {
      auto gh = process::findExecutable("gh");
      if (!gh) throw Error("the GitHub CLI (gh) is not installed or not on PATH");
      // The value travels on standard input because arguments can show up in process listings.
      // Merging stderr into the captured output puts gh's own complaint into the error below.
      auto result = process::run(ctx, {.program = *gh,
                                       .args = {"secret", "set", name},
                                       .input = value,
                                       .stdoutMode = process::Output::capture,
                                       .mergeStderr = true});
      if (!result.success()) {
        throw Error(fmt::format("gh secret set {}: {}: {}", name, result.failureText(), text::trimSpace(result.out)));
      }
    };

}  // namespace vorn::cmd
