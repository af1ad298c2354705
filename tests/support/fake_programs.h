#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vorn::testing {

// One run of a fake program as it recorded itself.
struct ProgramRun {
  std::vector<std::string> args;
  std::string workingDir;
  std::string input;  // all of its standard input
};

// What a fake program does with its standard input.
enum class FakeInput {
  recorded,  // read to its end and kept
  // Closed unread at once, as by a program that fails before it reads,
  // such as a tool that is not signed in; kept as empty.
  closedUnread,
};

// A folder of fake programs, meant to be the whole PATH of a child
// (CliRunner::env("PATH", bin.path())). Each fake records its runs, prints
// "<name> <first argument> done" and exits 0 unless told otherwise.
class FakePrograms {
 public:
  const std::string& path() const { return dir_.path(); }

  // A fake program. Shell text given is run first, for instance to fail
  // on one subcommand: R"([ "$1" = push ] && exit 3)".
  void add(const std::string& name, const std::string& shellBefore = "", FakeInput input = FakeInput::recorded);
  // A real program put in as a link.
  void link(const std::string& name, const std::string& target);

  // The runs of a fake, in order.
  std::vector<ProgramRun> runs(const std::string& name) const;

 private:
  TempDir dir_;
  TempDir records_;
};

}  // namespace vorn::testing
