#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/context.h"
#include "exec/ssh_client.h"
#include "exec/terminal.h"

namespace vorn::exec {

// Input descriptor meaning "no input": the remote side reads end of file.
inline constexpr int noInput = -1;

// What follows the input's bytes, made from how many of them were sent:
// lets the remote side tell a whole input from one cut short. Empty: nothing.
using InputEnding = std::function<std::string(std::uint64_t bytesSent)>;

// Runs one command (its words quoted with quote) in a session of its own on
// the connection. The descriptor `input` is read as data arrives and passed
// to the command's standard input, then what `ending` makes, when set, then
// end of file (it is not closed). A descriptor that can give no input at all
// (whyNoInput: write-only, a folder) is an empty one, unless there is an
// ending to vouch for it: then the command is not started. When a read
// fails otherwise, no end of file is sent: the connection is cut off, so
// that the command cannot take a cut input for a whole one. Standard output
// and standard error go to `out` and `err` as they arrive (each write is
// flushed). Gives the command's exit code: its status, or 128 plus the
// number of the signal that ended it (255 for an unknown signal). The end
// of the context ends the connection; then the context's error is thrown.
// Throws "open session: ...", "start command: ...", "remote session: ..."
// (also when the input cannot be read or the output cannot be written).
int run(const Context& ctx, SshClient& client, const std::vector<std::string>& words, int input, std::ostream& out,
        std::ostream& err, const InputEnding& ending = {});

// Runs an interactive session: a pseudo-terminal of the local terminal's
// size and the given type, the account's shell when `words` is absent or
// else the command, the local terminal in raw mode meanwhile (restored on
// every way out once set), its size changes forwarded. Remote output (both
// streams) goes to `out`. Exit code and context as for run. Throws
// "open session: ...", "terminal size: ...", "request pty: ...",
// "terminal raw mode: ...", "start shell (the image may have no shell, use
// exec instead): ...", "start <first word>: ...", "remote session: ...".
int console(const Context& ctx, SshClient& client, Terminal& terminal, const std::string& terminalType, int input,
            const std::optional<std::vector<std::string>>& words, std::ostream& out);

}  // namespace vorn::exec
