#pragma once

#include <istream>
#include <optional>
#include <streambuf>

#include "base/context.h"
#include "base/context_watch.h"

namespace vorn {

// A descriptor read as a stream one byte at a time, so that nothing past
// what the reader takes leaves the descriptor, and only while the context
// lasts: once it has ended, the stream ends, at once when a read is waiting
// (a question at which the user interrupts). The reader tells that end from
// the input's own by the context. A failed read ends the stream too, and so
// does a descriptor that can give no input (whyNoInput), at once instead of
// waiting for a byte that never comes. The descriptor is not closed.
class StoppableInput : public std::istream {
 public:
  StoppableInput(const Context& ctx, int fd);

  // Whether the stream ended because the descriptor is a console that hung
  // up (its window closed), which a user's end of input (Ctrl-D) is not.
  bool hungUp() const { return buffer_.hungUp(); }

 private:
  class Buffer : public std::streambuf {
   public:
    Buffer(const Context& ctx, int fd);
    ~Buffer() override;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    bool hungUp() const { return hungUp_; }

   protected:
    int_type underflow() override;

   private:
    int_type ended();

    Context ctx_;
    int fd_;
    bool noInput_;
    bool terminal_;  // known before a hang-up, after which it cannot be asked
    bool hungUp_ = false;
    int stopped_;  // readable once the context has ended
    std::optional<ContextWatch> watch_;  // makes it so; gone before it is closed
    char byte_ = 0;
  };

  Buffer buffer_;
};

}  // namespace vorn
