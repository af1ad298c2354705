#include "base/output_streams.h"

#include <unistd.h>

#include <cerrno>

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

}  // namespace vorn
