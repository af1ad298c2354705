#include "tui/terminal/signal_pipe.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace vorn::tui {
namespace {

// While the view watches its signals, one the process was started to
// ignore (a hang-up under nohup) stays ignored; the others reach the pipe.
TEST(SignalPipeDeathTest, ASignalTheProcessIgnoresStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        {
          SignalPipe signals({SIGHUP, SIGTERM});
          // Each handler runs before raise returns.
          std::raise(SIGHUP);
          std::raise(SIGTERM);
          char numbers[4];
          ssize_t n = ::read(signals.fd(), numbers, sizeof numbers);
          if (n != 1 || numbers[0] != SIGTERM) std::_Exit(2);
        }
        struct sigaction after {};
        ::sigaction(SIGHUP, nullptr, &after);
        std::_Exit(after.sa_handler == SIG_IGN ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorn::tui
