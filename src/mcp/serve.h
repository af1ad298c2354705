#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "base/context.h"
#include "mcp/server.h"

namespace vorn::mcp {

// A line with its line feed fits in this many bytes; so does the body of
// one HTTP request.
inline constexpr size_t kMaxMessageBytes = 4 << 20;

// Reads lines of at most kMaxMessageBytes bytes with their line feed into a
// buffer that starts at 64 KiB and grows only as far as a line needs. A
// longer line is refused as soon as it is seen to be too long, without
// reading the rest of it.
class LineReader {
 public:
  explicit LineReader(std::istream& in);

  // The next line without its line feed and a carriage return before it;
  // nothing at the end of the input, where a failed read ends it too.
  // Throws for a line that is too long.
  std::optional<std::string_view> next();

 private:
  std::streambuf* source_;
  std::string line_;
};

// Serves one message per line until the input ends: each reply is written
// as one line in a single write and flushed. Throws, and so stops serving,
// on a line that is too long, a write failure or when the context
// has ended before a line is handled.
void serve(const Context& ctx, const Server& server, std::istream& in, std::ostream& out);

}  // namespace vorn::mcp
