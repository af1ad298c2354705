#include "cmd/shared/services.h"

#include <iostream>
#include <unistd.h>

#include <fmt/format.h>

#include "base/console.h"
#include "base/display.h"
#include "base/error.h"
#include "base/process.h"
#include "base/text.h"
#include "exec/terminal.h"

namespace vorn::cmd {

std::function<bool()> isInteractive = [] {
  return console::isTerminal(STDIN_FILENO) && console::isTerminal(STDOUT_FILENO);
};

std::function<bool()> stdinIsTerminal = [] { return console::isTerminal(STDIN_FILENO); };

std::function<std::optional<std::string>(const std::string&)> findExecutable = [](const std::string& name) {
  return process::findExecutable(name);
};

std::function<process::Result(const Context&, const process::Spec&)> runProcess = process::run;

std::function<bool(const process::Spec&)> startProcess = process::startDetached;

std::function<void(const Context&, const std::string&, const std::string&, const std::vector<std::string>&)>
    runProgram = [](const Context& ctx, const std::string& program, const std::string& input,
                    const std::vector<std::string>& args) {
      auto path = findExecutable(program);
      if (!path) throw Error(fmt::format("start {}: not found on the search path", program));
      process::Spec spec{.program = *path, .args = args};
      if (input.empty()) {
        spec.nullInput = true;
      } else {
        spec.input = input;
      }
      // What we printed so far comes before what the program prints.
      std::cout.flush();
      std::cerr.flush();
      auto result = runProcess(ctx, spec);
      if (!result.success()) throw Error(result.failureText());
    };

std::function<void(const Context&, const std::string&, const std::string&)> setRepoSecret =
    [](const Context& ctx, const std::string& name, const std::string& value) {
      auto gh = findExecutable("gh");
      if (!gh) throw Error("the GitHub CLI (gh) is not installed or not on PATH");
      auto result = runProcess(ctx, {.program = *gh,
                                     .args = {"secret", "set", name},
                                     .input = value,
                                     .stdoutMode = process::Output::capture,
                                     .mergeStderr = true});
      if (!result.success()) {
        throw Error(fmt::format("gh secret set {}: {}: {}", name, result.failureText(),
                                text::visible(text::trimSpace(result.out))));
      }
    };

std::function<std::unique_ptr<exec::Terminal>()> openTerminal = exec::openStdTerminal;

}  // namespace vorn::cmd
