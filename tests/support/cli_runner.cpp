#include "support/cli_runner.h"

#include "base/context.h"
#include "base/process.h"
#include "support/eventually.h"
#include "support/system_programs.h"

namespace vorn::testing {

CliRunner::CliRunner() {
  env_["HOME"] = home_.path();
  env_["PATH"] = systemPath;
  env_["TZ"] = "UTC";
}

CliRunner& CliRunner::env(const std::string& name, const std::string& value) {
  env_[name] = value;
  return *this;
}

CliRunner& CliRunner::unsetEnv(const std::string& name) {
  env_.erase(name);
  return *this;
}

CliRunner& CliRunner::workingDir(const std::string& dir) {
  workingDir_ = dir;
  return *this;
}

CliRunner& CliRunner::outputTo(const std::string& path) {
  outputFile_ = path;
  return *this;
}

CliResult CliRunner::run(const std::vector<std::string>& args, const std::string& input) const {
  process::Spec spec;
  spec.program = VORNCTL_BINARY;
  spec.args = args;
  if (!outputFile_.empty()) {
    // The shell opens the file and then becomes vornctl.
    spec.program = "/bin/sh";
    spec.args = {"-c", "exec \"$@\" >\"$0\"", outputFile_, VORNCTL_BINARY};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
  }
  spec.environment = environment();
  spec.workingDir = workingDir_.empty() ? home_.path() : workingDir_;
  spec.input = input;
  spec.stdoutMode = process::Output::capture;
  spec.stderrMode = process::Output::capture;
  // Bounded: a child that hangs is killed and the test sees its output so far.
  auto result = process::run(Context().withTimeout(waitLimit), spec);
  return {result.exitCode, result.out, result.err};
}

std::unique_ptr<PipedProcess> CliRunner::start(const std::vector<std::string>& args) const {
  return std::make_unique<PipedProcess>(VORNCTL_BINARY, args, environment(),
                                        workingDir_.empty() ? home_.path() : workingDir_);
}

std::vector<std::string> CliRunner::environment() const {
  std::vector<std::string> entries;
  for (const auto& [name, value] : env_) entries.push_back(name + "=" + value);
  return entries;
}

}  // namespace vorn::testing
