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

// A stream buffer that keeps the system's error of its first failed write,
// which the stream's bad bit only tells happened.
class ErrorKeepingBuffer : public std::streambuf {
 public:
  // The errno value of the first failed write; 0 when none failed.
  int error() const { return error_; }

 protected:
  void keep(int error);
  // One byte, through xsputn.
  int_type overflow(int_type c) override;

 private:
  int error_ = 0;
};

// An output stream that writes straight to a file descriptor, without a
// buffer of its own: every write is a system call, and a failed one sets the
// stream's bad bit and keeps the system's error in error(). The descriptor is
// not closed.
class DescriptorStream : public std::ostream {
 public:
  explicit DescriptorStream(int fd) : std::ostream(&buffer_), buffer_(fd) {}

  int error() const { return buffer_.error(); }

 private:
  class Buffer : public ErrorKeepingBuffer {
   public:
    explicit Buffer(int fd) : fd_(fd) {}

   protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override;

   private:
    int fd_;
  };
  Buffer buffer_;
};

// Puts a buffer behind std::cout that passes everything on to the one it
// had and keeps the error of a write that failed there, so that
// checkWritten(std::cout) names it however long before the check it failed.
// Called once, before any output.
void keepStandardOutputErrors();

// Throws "write output: <reason>" once a write to the stream has failed (its
// bad bit is set). The reason is the error its buffer kept when it is an
// ErrorKeepingBuffer, else the system's error of the failed write, which the
// caller reads right after writing.
void checkWritten(const std::ostream& out);

}  // namespace vorn
