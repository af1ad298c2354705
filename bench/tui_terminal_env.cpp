// Both sides of bench/tui_terminal.sh.
//
//   build/bench/tui_terminal_env serve BIG SMALL
//     The log stream server of the log benchmarks (big and small apps of
//     120-byte lines in project "shop"). Prints the environment for vornctl
//     as shell assignments, then serves until its standard input ends.
//
//   build/bench/tui_terminal_env follow APP
//     Runs "vornctl tui" in a 120x40 pseudo-terminal whose other end it
//     drains, opens project shop and its app APP as a person would, starts
//     the live log with f and waits for "Live logs ended", then quits.
//     Prints the seconds from f to that notice and the view's peak memory
//     in KiB.

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "log_stream_server.h"

namespace {

constexpr size_t kLineSize = 120;
constexpr unsigned short kColumns = 120;
constexpr unsigned short kRows = 40;

// The view in its terminal: what it wrote is read and thrown away, but for
// the end of it, where the text waited for may be in the making.
class DrainedTerminal {
 public:
  DrainedTerminal() {
    winsize size{.ws_row = kRows, .ws_col = kColumns, .ws_xpixel = 0, .ws_ypixel = 0};
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
      ::execl(VORNCTL_BINARY, VORNCTL_BINARY, "tui", nullptr);
      ::_exit(127);
    }
  }

  void type(std::string_view keys) const {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      throw std::runtime_error("cannot type into the terminal");
    }
  }

  // Reads until the text has been written; false when the view ended first.
  bool waitFor(std::string_view text) {
    char buffer[64 * 1024];
    for (;;) {
      if (tail_.find(text) != std::string::npos) {
        tail_.clear();
        return true;
      }
      if (tail_.size() > text.size()) tail_.erase(0, tail_.size() - text.size());
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      tail_.append(buffer, static_cast<size_t>(n));
    }
  }

  // Drains what is left until the view has ended; its peak memory in KiB.
  long waitForEnd() {
    while (waitFor("\x01never")) {
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid_, &status, 0, &usage);
    ::close(master_);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the view did not end well");
    return usage.ru_maxrss;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string tail_;
};

int follow(const std::string& app) {
  if (std::getenv("VORN_API_URL") == nullptr || std::getenv("VORN_TOKEN") == nullptr) {
    std::cerr << "tui_terminal_env: set VORN_API_URL and VORN_TOKEN (see bench/tui_terminal.sh)\n";
    return 2;
  }
  DrainedTerminal term;
  // The project, then the app picked by the list's filter.
  const bool opened = term.waitFor("› shop") && (term.type("\r"), term.waitFor("› big")) &&
                      (term.type("/" + app + "\r\r"), term.waitFor("runtime running"));
  if (!opened) {
    std::cerr << "tui_terminal_env: the view never showed the app " << app << "\n";
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  term.type("f");
  if (!term.waitFor("Live logs ended")) {
    std::cerr << "tui_terminal_env: the live log never ended\n";
    return 1;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  term.type("q");
  const long peak = term.waitForEnd();
  std::cout << fmt::format("{:.3f} {}\n", took.count(), peak);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "serve" && argc == 4) {
      return bench::serveLogStreams(
          {.lineSize = kLineSize, .bigLines = std::stoul(argv[2]), .smallLines = std::stoul(argv[3])});
    }
    if (mode == "follow" && argc == 3) return follow(argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "tui_terminal_env: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: tui_terminal_env serve BIG SMALL | tui_terminal_env follow APP\n";
  return 2;
}
