#pragma once

#include <string>

#include "cli/command.h"

namespace vorn::cli {

// Directives ending a list of completion candidates (":<n>"), bits that the
// shell scripts test.
enum CompletionDirective : int {
  completeDefault = 0,   // candidates, and file names as the shell would offer
  completeError = 1,     // nothing can be offered
  completeNoSpace = 2,   // add no space after the completed word
  completeNoFiles = 4,   // offer no file names
};

// The script that the shell sources; it asks "<program> __complete …" for
// candidates. shell is "bash", "zsh" or "fish".
std::string completionScript(const std::string& shell, const std::string& program);

// The candidates for the last of args (the word being completed, possibly
// empty), one per line ("name\tdescription" when asked for), then the
// ":<directive>" line.
std::string completionCandidates(Command& root, const Args& args, bool withDescriptions);

}  // namespace vorn::cli
