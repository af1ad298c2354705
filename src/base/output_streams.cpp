#include "base/output_streams.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>

#include <fmt/format.h>

#include "base/error.h"
#include "base/files.h"
#include "base/write_all.h"

namespace vorn {

namespace {

// Passes every write and flush on to another buffer, keeping the error of
// the first that fails there.
class PassingOnBuffer : public ErrorKeepingBuffer {
 public:
  explicit PassingOnBuffer(std::streambuf* next) : next_(next) {}

 protected:
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    errno = 0;
    std::streamsize written = next_->sputn(data, count);
    if (written != count) keep(errno);
    return written;
  }

  int sync() override {
    errno = 0;
    int result = next_->pubsync();
    if (result != 0) keep(errno);
    return result;
  }

 private:
  std::streambuf* next_;
};

}  // namespace

void ErrorKeepingBuffer::keep(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

ErrorKeepingBuffer::int_type ErrorKeepingBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize DescriptorStream::Buffer::xsputn(const char* data, std::streamsize count) {
  if (error() != 0) return 0;
  WriteResult result = writeAll(fd_, {data, static_cast<std::size_t>(count)}, WriteErrors::giveBack);
  if (result.error != 0) keep(result.error);
  return static_cast<std::streamsize>(result.written);
}

void keepStandardOutputErrors() {
  // Never freed: std::cout is flushed through it at exit, after the
  // destructors of other static objects have run.
  static auto* buffer = new PassingOnBuffer(std::cout.rdbuf());
  std::cout.rdbuf(buffer);
}

void checkWritten(const std::ostream& out) {
  if (!out.bad()) return;
  int error = errno;
  if (const auto* buffer = dynamic_cast<const ErrorKeepingBuffer*>(out.rdbuf()); buffer != nullptr) {
    error = buffer->error();
  }
  throw Error(fmt::format("write output: {}", files::systemError(error != 0 ? error : EIO)));
}

}  // namespace vorn
