#include "base/output_streams.h"

#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "base/error.h"
#include "base/files.h"

namespace vorn {

std::streamsize DescriptorStream::Buffer::xsputn(const char* data, std::streamsize count) {
  std::streamsize written = 0;
  while (written < count && error == 0) {
    ssize_t n = ::write(fd_, data + written, static_cast<std::size_t>(count - written));
    if (n >= 0) {
      written += n;
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  return written;
}

DescriptorStream::Buffer::int_type DescriptorStream::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

void checkWritten(const std::ostream& out) {
  if (!out.bad()) return;
  int error = errno;
  if (const auto* descriptor = dynamic_cast<const DescriptorStream*>(&out); descriptor != nullptr) {
    error = descriptor->error();
  }
  throw Error(fmt::format("write output: {}", files::systemError(error != 0 ? error : EIO)));
}

}  // namespace vorn
