#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "cli/command.h"
#include "session/deps.h"

namespace vorn::cmd {

// The most a piped secret value may hold, its line ending not counted.
inline constexpr size_t kMaxPipedSecretBytes = 1 << 20;

// The value to store under key: typed at a hidden prompt when standard input
// is a console (the prompt on the command's error stream), else the command's
// input stream to its end with one line ending dropped. Throws
// "read secret value: …" (for a standard input that can give no input:
// "… standard input cannot be read: …"), and refuses an empty value, one
// that is no UTF-8 text (the platform keeps text), and a piped one longer
// than kMaxPipedSecretBytes rather than storing part of it.
std::string readSecretValue(const cli::Command& cmd, const std::string& key);

std::unique_ptr<cli::Command> secretsSetCmd(session::DepsPtr deps);

}  // namespace vorn::cmd
