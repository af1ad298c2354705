/*
 * Waits for a child server's ready message on a pipe or other descriptor, and later ends and reaps
 * that child.
 */
#include "support/server_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "support/eventually.h"

namespace vorn::testing {

std::string readUntilReady(int fd, std::string_view sign, const std::string& server) {
  std::string seen;
  // One deadline covers all reads, so a server that keeps writing without the sign cannot extend
  // the wait.
  auto until = std::chrono::steady_clock::now() + waitLimit;
  while (seen.find(sign) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // A negative timeout would make poll wait forever, so a spent deadline is caught first.
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      throw std::runtime_error(server + " did not get ready: " + seen);
    }
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) throw std::runtime_error(server + " ended: " + seen);
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return seen;
}

void endServer(pid_t pid) {
  ::kill(pid, SIGTERM);
  // waitpid gives 0 while the server runs; any other result ends the polling.
  if (!eventually([pid] { return ::waitpid(pid, nullptr, WNOHANG) != 0; }, std::chrono::seconds(5))) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

}  // namespace vorn::testing
