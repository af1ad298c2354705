/*
 * Stands shell scripts in for programs and reads back what each run left on disk. Both halves
 * share one layout: under a folder named for the program, each run is a folder numbered from 1
 * with the files args, dir and input. A script fills a folder ending in .tmp and renames it once
 * it is complete, so the reader, which counts up to the first missing number, meets only finished
 * runs.
 */
#include "support/fake_programs.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorn::testing {

namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

void FakePrograms::add(const std::string& name, const std::string& shellBefore, FakeInput input) {
  // Only absolute paths and shell built-ins: the PATH is this folder alone.
  std::string runs = records_.file(name);
  bool recorded = input == FakeInput::recorded;
  // The shellBefore text comes after the record is in place, so a run that exits there still
  // counts. A closed input is closed before anything else, and ":" then leaves an empty input
  // file.
  std::string script = std::string("#!/bin/sh\n") + (recorded ? "" : "exec 0<&-\n") +
                       "d='" + runs + "'\n"
                       "/bin/mkdir -p \"$d\"\n"
                       "i=1\n"
                       "while [ -e \"$d/$i\" ]; do i=$((i+1)); done\n"
                       "/bin/mkdir \"$d/$i.tmp\"\n"
                       "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$d/$i.tmp/args\"\n"
                       "pwd > \"$d/$i.tmp/dir\"\n" +
                       (recorded ? "/bin/cat" : ":") + " > \"$d/$i.tmp/input\"\n"
                       "/bin/mv \"$d/$i.tmp\" \"$d/$i\"\n" +
                       shellBefore + "\n" +
                       "echo \"" + name + " $1 done\"\n";
  dir_.write(name, script, 0755);
}

void FakePrograms::link(const std::string& name, const std::string& target) {
  std::filesystem::create_symlink(target, dir_.file(name));
}

std::vector<ProgramRun> FakePrograms::runs(const std::string& name) const {
  std::vector<ProgramRun> result;
  for (int i = 1;; ++i) {
    std::filesystem::path run = records_.file(name + "/" + std::to_string(i));
    if (!std::filesystem::is_directory(run)) break;
    ProgramRun recorded;
    std::string args = readFile(run / "args");
    // Each argument ends in a NUL, which keeps spaces, newlines and empty arguments apart.
    // "push\0-f\0" gives "push" from 0 to 4 and "-f" from 5 to 7, then start is 8, the size, and
    // the loop ends.
    for (size_t start = 0; start < args.size();) {
      size_t end = args.find('\0', start);
      recorded.args.push_back(args.substr(start, end - start));
      start = end + 1;
    }
    recorded.workingDir = readFile(run / "dir");
    if (!recorded.workingDir.empty() && recorded.workingDir.back() == '\n') recorded.workingDir.pop_back();
    recorded.input = readFile(run / "input");
    result.push_back(std::move(recorded));
  }
  return result;
}

}  // namespace vorn::testing
