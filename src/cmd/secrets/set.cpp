#include "cmd/secrets/set.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <unistd.h>

#include <fmt/format.h>

#include "base/console.h"
#include "base/error.h"
#include "base/files.h"
#include "base/no_input.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/project_command.h"
#include "cmd/shared/services.h"

namespace vorn::cmd {

namespace {

std::string readHidden(const cli::Command& cmd, const std::string& key) {
  cmd.err() << fmt::format("Enter value for {} (input hidden): ", text::quoted(key)) << std::flush;
  try {
    std::string value = console::readHiddenLine(STDIN_FILENO);
    cmd.err() << "\n";
    return value;
  } catch (...) {
    cmd.err() << "\n";
    throw wrapCurrent("read secret value");
  }
}

Error tooLong() {
  return Error(fmt::format("secret value must not be longer than {} bytes (1 MiB); nothing was stored",
                           kMaxPipedSecretBytes));
}

// A stream over standard input reports a failed read as its end; the
// error flag of standard input tells the two apart.
bool readFailed(const std::istream& in) { return in.bad() || (&in == &std::cin && std::ferror(stdin) != 0); }

std::string readPiped(std::istream& in) {
  // One that can give nothing is no empty value.
  if (&in == &std::cin) {
    withStep("read secret value",
             [] { requireStandardInput("pipe the value in, or run the command in a terminal to type it"); });
  }
  // Room for the longest value, the longest line ending and one byte more,
  // which tells a longer value apart; the rest of the input stays unread.
  std::string value(kMaxPipedSecretBytes + 3, '\0');
  errno = 0;
  in.read(value.data(), static_cast<std::streamsize>(value.size()));
  int readError = errno;
  if (readFailed(in)) throw Error("read secret value: " + files::systemError(readError));
  value.resize(static_cast<size_t>(in.gcount()));
  if (value.size() > kMaxPipedSecretBytes + 2) throw tooLong();
  if (value.ends_with("\n")) value.pop_back();
  if (value.ends_with("\r")) value.pop_back();
  if (value.size() > kMaxPipedSecretBytes) throw tooLong();
  return value;
}

}  // namespace

std::string readSecretValue(const cli::Command& cmd, const std::string& key) {
  std::string value = stdinIsTerminal() ? readHidden(cmd, key) : readPiped(cmd.in());
  if (value.empty()) throw Error("secret value must not be empty");
  // Not even where the value breaks the rule is shown.
  if (!text::isValidUTF8(value)) throw Error("secret value must be UTF-8 text; nothing was stored");
  return value;
}

std::unique_ptr<cli::Command> secretsSetCmd(session::DepsPtr deps) {
  return projectCommand(
      deps,
      {.use = "set <key>",
       .shortHelp = "Set a secret (asked for hidden on a terminal, or read from a pipe)",
       .args = cli::exactArgs(1)},
      [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const std::string& key = args[0];
        std::string value = readSecretValue(cmd, key);
        withStep("set secret", [&] { deps->client->setSecret(cmd.context(), project.id, key, value); });
        cmd.out() << fmt::format("Secret {} set.\n", text::quoted(key));
      });
}

}  // namespace vorn::cmd
