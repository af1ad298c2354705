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

CliResult CliRunner::run(const std::vector<std::string>& args, const std::string& input) const {
  process::Spec spec;
  spec.program = VORNCTL_BINARY;
  spec.args = args;
  spec.environment.emplace();
  for (const auto& [name, value] : env_) spec.environment->push_back(name + "=" + value);
  spec.workingDir = workingDir_.empty() ? home_.path() : workingDir_;
  spec.input = input;
  spec.stdoutMode = process::Output::capture;
  spec.stderrMode = process::Output::capture;
  // Bounded: a child that hangs is killed and the test sees its output so far.
  auto result = process::run(Context().withTimeout(waitLimit), spec);
  return {result.exitCode, result.out, result.err};
}

}  // namespace vorn::testing
