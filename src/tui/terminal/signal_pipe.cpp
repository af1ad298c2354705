/*
 * Turns signals into bytes on a non-blocking pipe; the handler finds the write end in a
 * process-wide atomic, so one SignalPipe at a time can be fed. Both classes save the old actions
 * when made and put them back when they end, so a ChildSignals made while a SignalPipe lives must
 * end first.
 */
#include "tui/terminal/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "base/error.h"
#include "base/files.h"

namespace vorn::tui {

namespace {

std::atomic<int> pipeWriteEnd{-1};

void onSignal(int signal) {
  // The handler may interrupt code between a failed call and its look at errno, which write could
  // change.
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  int fd = pipeWriteEnd.load();
  if (fd >= 0) {
    ssize_t written = ::write(fd, &byte, 1);  // a full pipe already says the same
    (void)written;
  }
  errno = saved;
}

}  // namespace

SignalPipe::SignalPipe(std::vector<int> signals) : signals_(std::move(signals)) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw Error("signal pipe: " + files::systemError(errno));
  read_ = ends[0];
  write_ = ends[1];
  // Stored before the handlers go in, so that the first signal already finds the pipe.
  pipeWriteEnd.store(write_);
  struct sigaction action {};
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  previous_.resize(signals_.size());
  for (size_t i = 0; i < signals_.size(); ++i) {
    ::sigaction(signals_[i], nullptr, &previous_[i]);
    if (previous_[i].sa_handler != SIG_IGN) ::sigaction(signals_[i], &action, nullptr);
  }
}

SignalPipe::~SignalPipe() {
  // The old actions return before the ends are closed, as a closed descriptor's number may be
  // reused.
  for (size_t i = 0; i < signals_.size(); ++i) ::sigaction(signals_[i], &previous_[i], nullptr);
  pipeWriteEnd.store(-1);
  ::close(read_);
  ::close(write_);
}

ChildSignals::ChildSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction byDefault = ignore;
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(SIGINT, &ignore, &previousInt_);
  ::sigaction(SIGQUIT, &ignore, &previousQuit_);
  ::sigaction(SIGTSTP, &byDefault, &previousStop_);
}

ChildSignals::~ChildSignals() {
  ::sigaction(SIGINT, &previousInt_, nullptr);
  ::sigaction(SIGQUIT, &previousQuit_, nullptr);
  ::sigaction(SIGTSTP, &previousStop_, nullptr);
}

}  // namespace vorn::tui
