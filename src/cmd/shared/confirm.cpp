#include "cmd/shared/confirm.h"

#include <unistd.h>

#include <iostream>
#include <optional>

#include <fmt/format.h>

#include "base/console.h"
#include "base/error.h"
#include "base/interrupt.h"
#include "base/stoppable_input.h"
#include "base/text.h"
#include "cmd/shared/services.h"

namespace vorn::cmd {

namespace {

std::optional<std::string> lineOf(std::istream& in) {
  std::string line;
  for (auto c = in.get(); c != std::istream::traits_type::eof(); c = in.get()) {
    if (c == '\n') return line;
    if (line.size() == kMaxAnswer) return std::string();
    line += static_cast<char>(c);
  }
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace

std::optional<std::string> readAnswer(const Context& ctx, std::istream& in, std::ostream& asked) {
  // The process's standard input is read through its descriptor, whose wait
  // the end of the context ends; a stream the caller made is read as it is.
  std::optional<StoppableInput> standardInput;
  if (&in == &std::cin) standardInput.emplace(ctx, STDIN_FILENO);
  std::istream& source = standardInput ? *standardInput : in;
  std::optional<std::string> answer = lineOf(source);
  // The window closed: no answer is coming, and the hang-up signal may not
  // have been taken yet.
  if (standardInput && standardInput->hungUp()) stopOnHangUp(ctx);
  if (ctx.done()) {
    if (source.eof()) asked << "\n" << std::flush;
    throw contextError(ctx);
  }
  // Ended at a console without a line break (Ctrl-D): what follows begins
  // on a line of its own.
  if (standardInput && source.eof() && console::isTerminal(STDIN_FILENO)) asked << "\n" << std::flush;
  return answer;
}

bool confirm(const Context& ctx, std::istream& in, std::ostream& out, std::string_view question) {
  out << question << " [y/N] " << std::flush;
  std::string answer = text::trimSpace(text::toLowerAscii(readAnswer(ctx, in, out).value_or("")));
  return answer == "y" || answer == "yes";
}

bool confirmDestructive(const Context& ctx, cli::Command& cmd, bool skip, std::string_view action,
                        std::string_view question) {
  if (skip) return true;
  if (!stdinIsTerminal()) {
    throw Error(fmt::format("{} needs confirmation and there is no terminal to ask on; run again with --yes", action));
  }
  if (confirm(ctx, cmd.in(), cmd.out(), question)) return true;
  cmd.out() << "Aborted.\n";
  return false;
}

}  // namespace vorn::cmd
