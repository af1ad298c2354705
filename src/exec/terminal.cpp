/*
 * Reports console size changes through an eventfd that a poll loop can wait on. A producer thread
 * compares sizes at intervals and offers a notification; the reader takes it and asks for the size
 * itself. The mutex keeps the flags and the eventfd's counter in step.
 */
#include "exec/terminal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/error.h"
#include "base/files.h"

namespace vorn::exec {

namespace {

void signal(int fd) {
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
}

void drain(int fd) {
  std::uint64_t count = 0;
  [[maybe_unused]] auto read = ::read(fd, &count, sizeof count);
}

}  // namespace

SizeChanges::SizeChanges() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) throw Error("size changes: " + files::systemError(errno));
}

SizeChanges::~SizeChanges() {
  // The producer may still signal the descriptor, so it is stopped and joined before the
  // descriptor is closed.
  stop_.cancel();
  if (producer_.joinable()) producer_.join();
  ::close(fd_);
}

void SizeChanges::offer() {
  std::lock_guard lock(mutex_);
  if (pending_ || closed_) return;
  pending_ = true;
  signal(fd_);
}

void SizeChanges::close() {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  closed_ = true;
  signal(fd_);
}

bool SizeChanges::take() {
  std::lock_guard lock(mutex_);
  // After closing, the counter is left undrained so that the descriptor stays readable and a
  // waiting reader keeps seeing the end.
  if (!closed_) drain(fd_);
  return std::exchange(pending_, false);
}

bool SizeChanges::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void SizeChanges::runProducer(Context stop, std::function<void(const Context&)> produce) {
  stop_ = std::move(stop);
  producer_ = std::thread([this, produce = std::move(produce)] { produce(stop_); });
}

std::unique_ptr<SizeChanges> pollResizes(const Context& ctx, std::chrono::milliseconds period, SizeFunction size) {
  auto changes = std::make_unique<SizeChanges>();
  auto read = [size] {
    try {
      return std::optional(size());
    } catch (...) {
      return std::optional<console::Size>();
    }
  };
  console::Size last = read().value_or(console::Size{});
  changes->runProducer(ctx.withCancel(), [queue = changes.get(), period, read, last](const Context& stop) mutable {
    while (stop.sleepFor(period)) {
      auto now = read();
      // With 80x24 seen last, 100x24 offers one notification and a second 100x24 none.
      if (!now || (now->columns == last.columns && now->rows == last.rows)) continue;
      last = *now;
      queue->offer();
    }
    queue->close();
  });
  return changes;
}

std::function<void()> StdTerminal::makeRaw() {
  // std::function needs a copyable callable, so copies of the result share one RawMode.
  auto raw = std::make_shared<console::RawMode>(fd_);
  return [raw] { raw->restore(); };
}

std::unique_ptr<SizeChanges> StdTerminal::resizes(const Context& ctx) {
  // The polling thread calls back into this terminal, which must outlive the returned queue.
  return pollResizes(ctx, std::chrono::milliseconds(250), [this] { return size(); });
}

console::Size StdTerminal::size() {
  if (auto size = console::size(fd_)) return *size;
  throw Error(files::systemError(errno));
}

std::unique_ptr<Terminal> openStdTerminal() {
  if (!console::isTerminal(STDIN_FILENO)) {
    throw Error("console needs a terminal on stdin; use \"vornctl exec\" to run a command without one");
  }
  return std::make_unique<StdTerminal>(STDIN_FILENO);
}

}  // namespace vorn::exec
