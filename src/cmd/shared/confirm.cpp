#include "cmd/shared/confirm.h"

#include <istream>
#include <ostream>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "cmd/root/services.h"

namespace vorn::cmd {

namespace {
constexpr size_t kMaxAnswer = 64 * 1024;
}

bool confirm(std::istream& in, std::ostream& out, std::string_view question) {
  out << question << " [y/N] " << std::flush;
  std::string line;
  if (!std::getline(in, line) || line.size() > kMaxAnswer) return false;
  std::string answer = text::trimSpace(text::toLowerAscii(line));
  return answer == "y" || answer == "yes";
}

bool confirmDestructive(cli::Command& cmd, bool skip, std::string_view action, std::string_view question) {
  if (skip) return true;
  if (!stdinIsTerminal()) {
    throw Error(fmt::format("{} needs confirmation and there is no terminal to ask on; run again with --yes", action));
  }
  if (confirm(cmd.in(), cmd.out(), question)) return true;
  cmd.out() << "Aborted.\n";
  return false;
}

}  // namespace vorn::cmd
