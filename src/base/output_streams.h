#pragma once

#include <ostream>
#include <streambuf>

namespace vorn {

// An output stream that takes every byte and keeps none, for output that is
// not wanted (a stream without a buffer would fail every write instead).
class DiscardStream : public std::ostream {
 public:
  DiscardStream() : std::ostream(&buffer_) {}

 private:
  class Buffer : public std::streambuf {
   protected:
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  };
  Buffer buffer_;
};

// An output stream that writes straight to a file descriptor, without a
// buffer of its own: every write is a system call, and a failed one sets the
// stream's bad bit and keeps the system's error in error(). The descriptor is
// not closed.
class DescriptorStream : public std::ostream {
 public:
  explicit DescriptorStream(int fd) : std::ostream(&buffer_), buffer_(fd) {}

  // The errno value of the first failed write; 0 when none failed.
  int error() const { return buffer_.error; }

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(int fd) : fd_(fd) {}
    int error = 0;

   protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int_type overflow(int_type c) override;

   private:
    int fd_;
  };
  Buffer buffer_;
};

// Throws "write output: <reason>" once a write to the stream has failed (its
// bad bit is set). The reason is the system's error of the failed write,
// which the caller reads right after writing.
void checkWritten(const std::ostream& out);

}  // namespace vorn
