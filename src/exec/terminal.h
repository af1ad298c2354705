#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/console.h"
#include "base/context.h"

namespace vorn::exec {

// Size-change notifications with room for one: a notification offered while
// one is pending is dropped, as its reader asks for the current size anyway.
// The reader waits on fd(), which is readable while a notification is
// pending or once the queue is closed.
class SizeChanges {
 public:
  SizeChanges();
  // Stops the producer task, when there is one, and waits for it.
  ~SizeChanges();
  SizeChanges(const SizeChanges&) = delete;
  SizeChanges& operator=(const SizeChanges&) = delete;

  // Never waits.
  void offer();
  void close();

  int fd() const { return fd_; }
  // Takes the pending notification; false when there was none.
  bool take();
  bool closed() const;

  // Runs the task that offers the notifications; it must end once `stop`
  // has ended.
  void runProducer(Context stop, std::function<void(const Context&)> produce);

 private:
  int fd_;
  mutable std::mutex mutex_;
  bool pending_ = false;
  bool closed_ = false;
  Context stop_;
  std::thread producer_;
};

using SizeFunction = std::function<console::Size()>;

// Watches a console's size by asking `size` every period, from a task of its
// own: each change from the size seen last offers one notification. The
// first size is read at once; a failing read changes nothing. The queue is
// closed when the context ends.
std::unique_ptr<SizeChanges> pollResizes(const Context& ctx, std::chrono::milliseconds period, SizeFunction size);

// The local console as a remote console session needs it.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // Puts the console into raw mode; calling the result brings back the mode
  // of this moment. Throws when the console refuses.
  virtual std::function<void()> makeRaw() = 0;
  // Size changes until the context ends.
  virtual std::unique_ptr<SizeChanges> resizes(const Context& ctx) = 0;
  // Width and height in character cells. Throws when unknown.
  virtual console::Size size() = 0;
};

// The console behind a descriptor; its size is polled every 250 ms.
class StdTerminal : public Terminal {
 public:
  explicit StdTerminal(int fd) : fd_(fd) {}
  std::function<void()> makeRaw() override;
  std::unique_ptr<SizeChanges> resizes(const Context& ctx) override;
  console::Size size() override;

 private:
  int fd_;
};

// The Terminal on standard input. Throws "console needs a terminal on stdin;
// use \"vornctl exec\" to run a command without one" when standard input is
// no console.
std::unique_ptr<Terminal> openStdTerminal();

}  // namespace vorn::exec
