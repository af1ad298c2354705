/*
 * One thread polls the console, the signal pipe and a stop pipe, decodes what it reads and posts
 * the result to the inbox. Only that thread uses the decoder while it runs; stop writes to the
 * stop pipe and joins it, after which start may launch another. A signal that ends the view or a
 * failed read hangs up the inbox and ends the thread.
 */
#include "tui/loop/input_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/console.h"
#include "base/error.h"
#include "base/files.h"

namespace vorn::tui {

InputReader::InputReader(int inFd, int outFd, int signalFd, Inbox& inbox, InputWaits waits)
    : in_(inFd), out_(outFd), signals_(signalFd), inbox_(inbox), waits_(waits) {
  int ends[2];
  // Non-blocking, so that the drain in stop ends once the pipe is empty; close-on-exec keeps both
  // ends out of programs the process starts.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw Error("input reader: " + files::systemError(errno));
  stopRead_ = ends[0];
  stopWrite_ = ends[1];
}

InputReader::~InputReader() {
  stop();
  ::close(stopRead_);
  ::close(stopWrite_);
}

void InputReader::start() {
  // A thread that ended by itself is still joinable, so stop must come before a new start.
  if (thread_.joinable()) return;
  // The window may have changed size while no reader ran.
  postSize();
  thread_ = std::thread([this] { loop(); });
}

void InputReader::stop() {
  if (!thread_.joinable()) return;
  const char byte = 0;
  ssize_t written = ::write(stopWrite_, &byte, 1);
  (void)written;
  thread_.join();
  // A byte left in the pipe would end the next loop at its first poll.
  char drain[16];
  while (::read(stopRead_, drain, sizeof drain) > 0) {
  }
}

void InputReader::postSize() {
  if (std::optional<console::Size> size = console::size(out_)) {
    inbox_.post(WindowSize{size->columns, size->rows});
  }
}

void InputReader::loop() {
  for (;;) {
    std::array<pollfd, 3> fds{pollfd{in_, POLLIN, 0}, pollfd{signals_, POLLIN, 0}, pollfd{stopRead_, POLLIN, 0}};
    int ready = ::poll(fds.data(), fds.size(), timeout());
    if (ready < 0) {
      if (errno == EINTR) continue;
      inbox_.hangUp(std::make_shared<Error>("read the terminal: " + files::systemError(errno)));
      return;
    }
    // Checked before the input, so that bytes not yet read stay in the console for whoever has it
    // next.
    if (fds[2].revents != 0) return;
    // Only a decoder holding unfinished input sets a time-out, so silence here means the rest is
    // not coming and flush gives out what is held.
    if (ready == 0) {
      for (InputEvent& event : decoder_.flush()) std::visit([&](auto& e) { inbox_.post(std::move(e)); }, event);
      continue;
    }
    if (fds[1].revents != 0 && !onSignal()) return;
    if (fds[0].revents != 0 && !onInput()) return;
  }
}

int InputReader::timeout() const {
  // An open paste is asked about first, so its own wait applies even if the decoder is also
  // waiting.
  if (decoder_.pasting()) return static_cast<int>(waits_.pasteQuiet.count());
  if (decoder_.waiting()) return static_cast<int>(waits_.escape.count());
  return -1;
}

bool InputReader::onSignal() {
  char numbers[16];
  ssize_t n = ::read(signals_, numbers, sizeof numbers);
  for (ssize_t i = 0; i < n; ++i) {
    switch (numbers[i]) {
      case SIGWINCH:
        postSize();
        break;
      case SIGTSTP:
        inbox_.post(JobControl::suspend);
        break;
      case SIGCONT:
        inbox_.post(JobControl::resume);
        break;
      default:
        inbox_.hangUp(std::make_shared<Error>(std::string("view ended by signal: ") + ::strsignal(numbers[i])));
        return false;
    }
  }
  return true;
}

bool InputReader::onInput() {
  char bytes[4096];
  ssize_t n = ::read(in_, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  // Zero bytes means end of input, for which errno says nothing.
  if (n <= 0) {
    inbox_.hangUp(std::make_shared<Error>("read the terminal: " +
                                          (n == 0 ? std::string("end of input") : files::systemError(errno))));
    return false;
  }
  for (InputEvent& event : decoder_.feed(std::string_view(bytes, static_cast<size_t>(n)))) {
    std::visit([&](auto& e) { inbox_.post(std::move(e)); }, event);
  }
  return true;
}

}  // namespace vorn::tui
