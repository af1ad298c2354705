/*
 * Collects settings for vornctl and starts it with them as a child process: run waits for one
 * child, start hands back a running one, and runTogether releases several at once. Where a shell
 * has to prepare something first, it ends in exec, so vornctl takes over the shell's process and
 * its exit status is the one seen.
 */
#include "support/cli_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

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

// Can remove the defaults too. Without HOME the child still starts in the temporary home folder
// unless workingDir names another.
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

// Redirections add up and apply in the order they were given.
CliRunner& CliRunner::redirect(const std::string& redirection) {
  redirections_.push_back(redirection);
  return *this;
}

// Replaces earlier commands instead of adding to them. vornctl starts only if they succeed, as &&
// joins the two.
CliRunner& CliRunner::before(const std::string& commands) {
  prelude_ = commands;
  return *this;
}

CliResult CliRunner::run(const std::vector<std::string>& args, const std::string& input) const {
  process::Spec spec;
  spec.program = VORNCTL_BINARY;
  spec.args = args;
  if (!outputFile_.empty() || !redirections_.empty() || !prelude_.empty()) {
    // The shell sets the streams up, then becomes vornctl.
    std::string script = prelude_.empty() ? "exec \"$@\"" : prelude_ + " && exec \"$@\"";
    for (const std::string& redirection : redirections_) script += " " + redirection;
    // $0 is the output path, handed over as a word of its own, so spaces or quotes in it need no
    // escaping.
    if (!outputFile_.empty()) script += " >\"$0\"";
    spec.program = "/bin/sh";
    // The words after the script become $0, $1 and so on: "$@" starts at $1 and so expands to the
    // binary and its arguments, each kept whole.
    spec.args = {"-c", script, outputFile_, VORNCTL_BINARY};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
  }
  spec.environment = environment();
  spec.workingDir = workingDir_.empty() ? home_.path() : workingDir_;
  spec.input = input;
  spec.stdoutMode = process::Output::capture;
  spec.stderrMode = process::Output::capture;
  // Bounded: a child that hangs is killed and the test sees its output so far.
  process::Result result;
  try {
    result = process::run(Context().withTimeout(waitLimit), spec);
  } catch (const process::StoppedError& stopped) {
    result = stopped.result();
  }
  return {result.exitCode, result.out, result.err};
}

// Of the shell settings only those of before() apply here; "vornctl" fills $0.
std::unique_ptr<PipedProcess> CliRunner::start(const std::vector<std::string>& args,
                                               const std::vector<int>& ignored) const {
  const std::string& workingDir = workingDir_.empty() ? home_.path() : workingDir_;
  if (prelude_.empty()) return std::make_unique<PipedProcess>(VORNCTL_BINARY, args, environment(), workingDir, ignored);
  std::vector<std::string> words = {"-c", prelude_ + " && exec \"$@\"", "vornctl", VORNCTL_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  return std::make_unique<PipedProcess>("/bin/sh", words, environment(), workingDir, ignored);
}

// Takes the variables and the working folder from the settings. The gate is opened close-on-exec
// because a child that inherited the writing end would keep it open, and the reads would not end
// when the parent closes its own.
std::vector<CliResult> CliRunner::runTogether(const std::vector<std::vector<std::string>>& runs) const {
  TempDir gateDir;
  const std::string gate = gateDir.file("gate");
  if (::mkfifo(gate.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  // While the test holds the gate open for writing, each child opens it at
  // once and then waits for data that never comes; closing it lets them all go.
  int held = ::open(gate.c_str(), O_RDWR | O_CLOEXEC);
  if (held < 0) throw std::runtime_error("open gate failed");
  // Must equal what the script echoes, line end included: it is both waited for and cut from the
  // output.
  const std::string ready = "ready at the gate\n";
  // The read fails at end of file, hence the ; after it and not &&. Descriptor 3 is closed so that
  // vornctl does not inherit the gate.
  const std::string script = R"(exec 3<"$0" && echo ready at the gate && read line <&3; exec 3<&-; exec "$@")";
  std::vector<std::unique_ptr<PipedProcess>> children;
  for (const auto& args : runs) {
    std::vector<std::string> words = {"-c", script, gate, VORNCTL_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    children.push_back(std::make_unique<PipedProcess>("/bin/sh", words, environment(),
                                                      workingDir_.empty() ? home_.path() : workingDir_));
  }
  bool allReady = true;
  // The wait stands before &&, so each child is waited for even after another has failed.
  for (const auto& child : children) allReady = child->waitForOutput(ready, waitLimit) && allReady;
  ::close(held);
  // Thrown only after the gate is closed, so that children already waiting there are let go.
  if (!allReady) throw std::runtime_error("a child did not reach the gate");
  std::vector<CliResult> results;
  for (const auto& child : children) {
    std::optional<int> status = child->wait();
    std::string out = child->out();
    // "ready at the gate" and its line end are 18 characters; "ok" printed after them is all that
    // remains. The min keeps substr from throwing on a shorter output.
    results.push_back({status.value_or(-1), out.substr(std::min(out.size(), ready.size())), child->err()});
  }
  return results;
}

std::vector<std::string> CliRunner::environment() const {
  std::vector<std::string> entries;
  for (const auto& [name, value] : env_) entries.push_back(name + "=" + value);
  return entries;
}

}  // namespace vorn::testing
