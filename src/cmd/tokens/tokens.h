#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/command.h"
#include "session/deps.h"

namespace vorn::cmd {

// A token's end as the token commands show it: "never" when it has none,
// else its date (the first 10 characters of an RFC 3339 time).
std::string expiryText(const std::optional<std::string>& expiresAt);

// "create --name …": checks the flags, creates the token and prints its text once.
std::unique_ptr<cli::Command> tokensCreateCmd(session::DepsPtr deps);

}  // namespace vorn::cmd
