#include "cmd/services.h"

#include <unistd.h>

#include "base/console.h"

namespace vorn::cmd {

std::function<bool()> isInteractive = [] {
  return console::isTerminal(STDIN_FILENO) && console::isTerminal(STDOUT_FILENO);
};

std::function<bool()> stdinIsTerminal = [] { return console::isTerminal(STDIN_FILENO); };

}  // namespace vorn::cmd
