#include "cmd/shared/confirm.h"

#include <istream>
#include <ostream>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "cmd/shared/services.h"

namespace vorn::cmd {

std::optional<std::string> readAnswer(std::istream& in) {
  std::string line;
  for (auto c = in.get(); c != std::istream::traits_type::eof(); c = in.get()) {
    if (c == '\n') return line;
    if (line.size() == kMaxAnswer) return std::string();
    line += static_cast<char>(c);
  }
  if (line.empty()) return std::nullopt;
  return line;
}

bool confirm(std::istream& in, std::ostream& out, std::string_view question) {
  out << question << " [y/N] " << std::flush;
  std::string answer = text::trimSpace(text::toLowerAscii(readAnswer(in).value_or("")));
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
