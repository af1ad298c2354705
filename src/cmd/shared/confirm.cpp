#include "cmd/shared/confirm.h"

#include <unistd.h>

#include <csignal>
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

struct Answer {
  std::optional<std::string> line;
  bool ended = false;      // the input (or the wait) ended before a line break
  bool atConsole = false;  // read from a console on standard input
};

Answer answerFrom(std::istream& in) {
  std::optional<std::string> line = lineOf(in);
  return {std::move(line), in.eof()};
}

// The process's standard input is read through its descriptor, whose wait
// the end of the context ends.
Answer answerFromStandardInput(const Context& ctx, std::ostream& asked, std::string_view prompt) {
  const bool atConsole = console::isTerminal(STDIN_FILENO);
  // The console's hang-up signal, unless a watch of the command's takes it
  // (holding it blocked here), would end the process during the wait: it
  // ends the wait instead, as the read's own sight of the hang-up does.
  // Watched before the prompt shows, so that a window closed as soon as it
  // shows finds the watch, and before the input starts its thread, which
  // then holds it too.
  std::optional<CancelOnInterrupt> hangUp;
  if (atConsole && !isBlockedHere(SIGHUP)) hangUp.emplace(ctx, WatchedSignals::hangUp);
  asked << prompt << std::flush;
  StoppableInput input(ctx, STDIN_FILENO);
  Answer answer = answerFrom(input);
  answer.atConsole = atConsole;
  // The window closed: no answer is coming, and the hang-up signal may not
  // have been taken yet.
  if (input.hungUp()) stopOnHangUp(ctx);
  return answer;
}

}  // namespace

std::optional<std::string> readAnswer(const Context& ctx, std::istream& in, std::ostream& asked,
                                      std::string_view prompt) {
  // A stream the caller made is read as it is.
  Answer answer;
  if (&in == &std::cin) {
    answer = answerFromStandardInput(ctx, asked, prompt);
  } else {
    asked << prompt << std::flush;
    answer = answerFrom(in);
  }
  if (ctx.done()) {
    if (answer.ended) asked << "\n" << std::flush;
    throw contextError(ctx);
  }
  // Ended at a console without a line break (Ctrl-D): what follows begins
  // on a line of its own.
  if (answer.ended && answer.atConsole) asked << "\n" << std::flush;
  return answer.line;
}

bool confirm(const Context& ctx, std::istream& in, std::ostream& out, std::string_view question) {
  out << question;
  std::string answer = text::trimSpace(text::toLowerAscii(readAnswer(ctx, in, out, " [y/N] ").value_or("")));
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
