#include "tui/terminal/job_control.h"

#include <pthread.h>

#include <csignal>

namespace vorn::tui {

void stopUntilContinued() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  struct sigaction previous {};
  ::sigaction(SIGTSTP, &byDefault, &previous);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigset_t mask;
  ::pthread_sigmask(SIG_UNBLOCK, &stop, &mask);
  // Delivered before raise returns: the process stops here until continued.
  ::raise(SIGTSTP);
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  ::sigaction(SIGTSTP, &previous, nullptr);
}

}  // namespace vorn::tui
