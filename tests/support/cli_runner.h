#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/piped_process.h"
#include "support/temp_dir.h"

namespace vorn::testing {

struct CliResult {
  int status = 0;
  std::string out;
  std::string err;
};

// Runs the built vornctl as a child process with a fresh temporary HOME and
// an environment of the test's choosing: HOME, a PATH of the system folders,
// and the variables set with env() — nothing else of the test's own
// environment leaks in.
class CliRunner {
 public:
  CliRunner();

  // The home folder of the child; lives as long as the runner.
  const TempDir& home() const { return home_; }
  // ~/.config/vornctl of the child.
  std::string configDir() const { return home_.file(".config/vornctl"); }

  CliRunner& env(const std::string& name, const std::string& value);
  CliRunner& unsetEnv(const std::string& name);
  CliRunner& workingDir(const std::string& dir);
  // Standard output of later runs goes to this file (such as /dev/full)
  // instead of being captured.
  CliRunner& outputTo(const std::string& path);
  // A shell redirection that later runs start with, in place of what the
  // runner gives: "0<&-" starts vornctl with standard input closed,
  // "0>/dev/null" with it open for writing only (the input text is then not
  // read), "2>&-" without standard error.
  CliRunner& redirect(const std::string& redirection);
  // Shell commands that later runs and starts run first, in the shell that
  // then becomes vornctl, such as "ulimit -Hn 600" for the limits it
  // starts under.
  CliRunner& before(const std::string& commands);

  CliResult run(const std::vector<std::string>& args, const std::string& input = "") const;
  // Starts vornctl without waiting for it, its output piped, its input empty,
  // the signals in ignored ignored from the start.
  std::unique_ptr<PipedProcess> start(const std::vector<std::string>& args, const std::vector<int>& ignored = {}) const;
  // Runs vornctl once for each list of arguments, all let go at the same
  // moment: each child waits at a gate until every one is ready, so they
  // contend as commands started together in a shell do.
  std::vector<CliResult> runTogether(const std::vector<std::vector<std::string>>& runs) const;

 private:
  TempDir home_;
  std::map<std::string, std::string> env_;
  std::string workingDir_;
  std::string outputFile_;
  std::vector<std::string> redirections_;
  std::string prelude_;

  std::vector<std::string> environment() const;
};

}  // namespace vorn::testing
