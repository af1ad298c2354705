#pragma once

// The start and end of a server program that a test runs as a child.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace vorn::testing {

// Reads what the server writes to fd until it holds the sign that it is
// ready, waiting at most waitLimit. Gives all that was read; throws with the
// server's name and what it wrote when its output ended or the bound passed
// first.
std::string readUntilReady(int fd, std::string_view sign, const std::string& server);

// Asks the server to end (SIGTERM), kills it when it has not ended within
// five seconds, and reaps it.
void endServer(pid_t pid);

}  // namespace vorn::testing
