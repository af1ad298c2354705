#pragma once

#include <iosfwd>
#include <string_view>

#include "cli/command.h"

namespace vorn::cmd {

// Prints the question and " [y/N] ", reads one line (at most 64 KiB) and
// answers yes only for "y" or "yes", ignoring case and surrounding blanks.
// The end of the input, a read error or an over-long line are a no.
bool confirm(std::istream& in, std::ostream& out, std::string_view question);

// Asks unless skip is set. Without a console on standard input it fails with
// an error naming --yes. On a no it prints "Aborted." and returns false: the
// caller then ends successfully without acting.
bool confirmDestructive(cli::Command& cmd, bool skip, std::string_view action, std::string_view question);

}  // namespace vorn::cmd
