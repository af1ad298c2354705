/*
 * Feeds an istream one byte at a time while waiting on two descriptors: the input and an eventfd
 * that a context watch makes readable. The end of the context thereby wakes a read that is already
 * blocked.
 */
#include "base/stoppable_input.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/console.h"
#include "base/error.h"
#include "base/files.h"
#include "base/no_input.h"

namespace vorn {

StoppableInput::StoppableInput(const Context& ctx, int fd) : std::istream(&buffer_), buffer_(ctx, fd) {}

StoppableInput::Buffer::Buffer(const Context& ctx, int fd)
    : ctx_(ctx),
      fd_(fd),
      noInput_(whyNoInput(fd).has_value()),
      terminal_(console::isTerminal(fd)),
      stopped_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (stopped_ < 0) throw Error("watch the input: " + files::systemError(errno));
  watch_.emplace(ctx_, [this] {
    // Nothing reads the eventfd back, so it stays readable and later waits end as well.
    std::uint64_t one = 1;
    (void)::write(stopped_, &one, sizeof one);
  });
}

StoppableInput::Buffer::~Buffer() {
  // The watch goes first, since its callback writes to the descriptor closed next.
  watch_.reset();
  ::close(stopped_);
}

StoppableInput::Buffer::int_type StoppableInput::Buffer::underflow() {
  for (;;) {
    if (ctx_.done() || noInput_) return traits_type::eof();
    pollfd fds[] = {{fd_, POLLIN, 0}, {stopped_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return traits_type::eof();
    }
    // Checked before the input, so a stop wins when both are ready.
    if (fds[1].revents != 0) return traits_type::eof();
    ssize_t n = ::read(fd_, &byte_, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return ended();
    setg(&byte_, &byte_, &byte_ + 1);
    return traits_type::to_int_type(byte_);
  }
}

StoppableInput::Buffer::int_type StoppableInput::Buffer::ended() {
  hungUp_ = terminal_ && console::hasHungUp(fd_);
  return traits_type::eof();
}

}  // namespace vorn
