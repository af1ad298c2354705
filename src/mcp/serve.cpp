/*
 * Answers messages that come one to a line, strictly in turn, until the input ends or an error is
 * thrown. The reader reuses one buffer, so a line is valid only until the next is read; serve is
 * done with each by then. Replies are flushed one by one.
 */
#include "mcp/serve.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "base/error.h"

namespace vorn::mcp {

namespace {

constexpr size_t kFirstBufferBytes = 64 << 10;

std::string systemReason() { return errno != 0 ? std::strerror(errno) : "stream failed"; }

}  // namespace

LineReader::LineReader(std::istream& in) : source_(in.rdbuf()) { line_.reserve(kFirstBufferBytes); }

std::optional<std::string_view> LineReader::next() {
  using Traits = std::char_traits<char>;
  line_.clear();
  for (;;) {
    Traits::int_type c = source_->sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) {
      // Input that ends without a line feed still gives its last line; the call after that gives
      // none.
      if (line_.empty()) return std::nullopt;
      break;
    }
    if (c == '\n') break;
    // The line and its line feed must fit, so a full buffer without one is
    // already too long.
    if (line_.size() + 1 == kMaxMessageBytes) {
      // If the maximum were 10, nine characters and a line feed would pass, and a tenth character
      // would throw.
      throw Error(fmt::format("read message: line longer than {} bytes", kMaxMessageBytes - 1));
    }
    line_.push_back(Traits::to_char_type(c));
  }
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  return std::string_view(line_);
}

void serve(const Context& ctx, const Server& server, std::istream& in, std::ostream& out) {
  LineReader reader(in);
  while (auto line = reader.next()) {
    if (ctx.done()) throw contextError(ctx);
    if (line->empty()) continue;
    auto reply = server.handle(ctx, *line);
    if (!reply) continue;
    std::string text = reply->encode() + "\n";
    // Cleared so that a failure is not reported with the reason of some earlier call.
    errno = 0;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) throw Error("write reply: " + systemReason());
  }
}

}  // namespace vorn::mcp
