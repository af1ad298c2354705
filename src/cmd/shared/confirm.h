#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "cli/command.h"

namespace vorn::cmd {

// The longest answer to a question, in bytes.
inline constexpr std::size_t kMaxAnswer = 64 * 1024;

// Writes the prompt that ends a question on `asked` and reads one line of
// the input as the answer, without its line break. A line longer than
// kMaxAnswer is the empty answer, and reading stops at the byte past the
// limit, so that an endless input is not read to its end. Nothing when the input ended, or
// could not be read, before any byte; at once when the process's standard
// input can give no input (whyNoInput: a pipe's write end, say). When the
// context has ended (an interrupt at the question), the question's line is
// ended on `asked` and the context's error is thrown: the process's
// standard input is waited on only as long as the context lasts. A console
// that hangs up meanwhile (its window closed) is such an interrupt, whether
// the read sees the hang-up first or its signal comes first: the context is
// cancelled, and the signal does not end the process. For that the question
// at a console watches the hang-up signal itself where no watch of the
// command's takes it (a CancelOnInterrupt of the hang-up alone): ask on the
// command's main thread while it runs no other. The interrupt and
// termination signals keep whatever the command made of them. An input that
// ends at a console without a line break (Ctrl-D) ends the question's line
// too.
std::optional<std::string> readAnswer(const Context& ctx, std::istream& in, std::ostream& asked,
                                      std::string_view prompt);

// Prints the question and " [y/N] ", reads one answer and answers yes only
// for "y" or "yes", ignoring case and surrounding blanks. The end of the
// input, a read error or an over-long line are a no; the end of the context
// is its error.
bool confirm(const Context& ctx, std::istream& in, std::ostream& out, std::string_view question);

// Asks unless skip is set. Without a console on standard input it fails with
// an error naming --yes. On a no it prints "Aborted." and returns false: the
// caller then ends successfully without acting. The end of the context
// while it waits for the answer is its error.
bool confirmDestructive(const Context& ctx, cli::Command& cmd, bool skip, std::string_view action,
                        std::string_view question);

}  // namespace vorn::cmd
