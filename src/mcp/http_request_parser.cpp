#include "mcp/http_request_parser.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include <boost/beast/http/error.hpp>

#include "mcp/serve.h"

namespace vorn::mcp {

namespace http = boost::beast::http;

namespace {

// How much of the head's bytes, which begin at the start of a line, to show
// Beast: all of them once the head's end is among them; else each whole line
// with the first byte after it, which shows that the line is not folded on.
// Beast then takes fields as they come: shown a line it cannot finish, it
// would hold the rest of the head unparsed until the whole head is in.
size_t headBytesToParse(std::string_view bytes) {
  if (bytes.starts_with("\r\n") || bytes.find("\r\n\r\n") != std::string_view::npos) return bytes.size();
  if (bytes.size() < 2) return 0;
  size_t lastLineEnd = bytes.rfind('\n', bytes.size() - 2);
  return lastLineEnd == std::string_view::npos ? 0 : lastLineEnd + 2;
}

// The length of the start line with its line end when it is whole and in a
// later minor version of HTTP/1 than 1.1 (HTTP/1.2 to 1.9); else 0.
size_t laterMinorStartLine(std::string_view bytes) {
  size_t end = bytes.find("\r\n");
  if (end == std::string_view::npos || end == 0) return 0;
  std::string_view line = bytes.substr(0, end);
  char minor = line.back();
  bool later = line.substr(0, end - 1).ends_with(" HTTP/1.") && minor >= '2' && minor <= '9';
  return later ? end + 2 : 0;
}

// A chunk's size, the hexadecimal digits at the start of its line; none for a
// line that begins with none, or a size past any body's.
std::optional<uint64_t> chunkSize(std::string_view line) {
  // Each digit in either case, its value the place modulo 16.
  constexpr std::string_view kHexDigits = "0123456789abcdef0123456789ABCDEF";
  uint64_t size = 0;
  size_t digits = 0;
  for (char c : line) {
    size_t place = kHexDigits.find(c);
    if (place == std::string_view::npos) break;
    size = size * 16 + place % 16;
    if (size > kMaxMessageBytes) return std::nullopt;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return size;
}

// What a chunked body still needs past `buffered`: that begins at the line
// of its first chunk, or once a chunk began, `dataLeft` bytes before the end
// of its data, which a line end follows. Framing that cannot be read, which
// the parser refuses, needs nothing more.
uint64_t chunkedStillToCome(std::string_view buffered, bool chunkBegun, uint64_t dataLeft) {
  // The least a body can end with: its last chunk, and no trailer.
  constexpr std::string_view kLastChunk = "0\r\n\r\n";
  size_t at = 0;
  for (;;) {
    if (chunkBegun) {
      uint64_t dataEnd = dataLeft + 2;
      if (buffered.size() - at < dataEnd) return dataEnd - (buffered.size() - at) + kLastChunk.size();
      at += dataEnd;
    }
    size_t lineEnd = buffered.find("\r\n", at);
    if (lineEnd == std::string_view::npos) return 1;
    std::optional<uint64_t> size = chunkSize(buffered.substr(at, lineEnd - at));
    if (!size) return 0;
    if (*size == 0) {
      // The trailer section ends at an empty line.
      return buffered.find("\r\n\r\n", lineEnd) != std::string_view::npos ? 0 : 1;
    }
    at = lineEnd + 2;
    chunkBegun = true;
    dataLeft = *size;
  }
}

}  // namespace

RequestParser::RequestParser(size_t headLimit, uint64_t bodyLimit) : headLimit_(headLimit), bodyLimit_(bodyLimit) {
  // Beast's own check depends on how the bytes arrived: set above the
  // limit, it leaves the judgement to putHead.
  header_limit(static_cast<std::uint32_t>(2 * headLimit));
  // Bounded as it arrives (on_body_impl), and so only once the request was
  // admitted: a refusal comes before any judgement of the body.
  body_limit(std::numeric_limits<std::uint64_t>::max());
}

size_t RequestParser::putHead(boost::asio::const_buffer bytes, error_code& ec) {
  std::string_view text(static_cast<const char*>(bytes.data()), bytes.size());
  size_t line = headBytes_ == 0 ? laterMinorStartLine(text) : 0;
  if (line == 0) return putHeadLines(text, ec);
  // Beast takes HTTP/1.0 and 1.1 only; a later minor version is served as
  // the highest one the server speaks (RFC 9110 §2.5), so its start line is
  // given to Beast as one of HTTP/1.1, of the same length.
  std::string asHttp11(text.substr(0, line));
  asHttp11[line - 3] = '1';
  size_t used = put(boost::asio::buffer(asHttp11), ec);
  headBytes_ += used;
  if (ec != http::error::need_more || used < line) return used;
  return used + putHeadLines(text.substr(used), ec);
}

size_t RequestParser::putHeadLines(std::string_view text, error_code& ec) {
  // Beast takes the start line and whole fields before the rest of the head
  // is there, so the head is counted across calls.
  size_t parsed = headBytesToParse(text);
  size_t used = 0;
  if (parsed > 0) {
    used = put(boost::asio::const_buffer(text.data(), parsed), ec);
  } else {
    ec = http::error::need_more;
  }
  headBytes_ += used;
  size_t seen = ec == http::error::need_more ? headBytes_ + (text.size() - used) : headBytes_;
  if (seen <= headLimit_ || (ec && ec != http::error::need_more)) return used;
  ec = http::error::header_limit;
  return 0;
}

size_t RequestParser::putBody(boost::asio::const_buffer bytes, error_code& ec, size_t allowance) {
  bodyAllowance_ = allowance;
  pastAllowance_ = false;
  size_t used = put(bytes, ec);
  bodyAllowance_ = SIZE_MAX;
  if (ec != http::error::need_more || !chunked() || pastAllowance_) return used;
  // What Beast leaves untaken of a chunked body is the line it waits to see
  // end; it looks for CRLF alone and would wait past a bare line feed.
  std::string_view line(static_cast<const char*>(bytes.data()) + used, bytes.size() - used);
  if (line.size() > kMaxChunkLineBytes) {
    ec = http::error::bad_chunk;
    return used;
  }
  for (size_t at = line.find('\n'); at != std::string_view::npos; at = line.find('\n', at + 1)) {
    if (at == 0 || line[at - 1] != '\r') {
      ec = http::error::bad_chunk;
      break;
    }
  }
  return used;
}

uint64_t RequestParser::stillToCome(std::string_view buffered) const {
  if (is_done()) return 0;
  if (!is_header_done()) return 1;
  if (chunked()) return chunkedStillToCome(buffered, chunkBegun_, chunkDataLeft_);
  // A request has a body only by its framing: this one has a length.
  uint64_t remaining = content_length_remaining().value_or(0);
  return remaining > buffered.size() ? remaining - buffered.size() : 0;
}

void RequestParser::on_request_impl(verb, string_view methodText, string_view target, int version, error_code&) {
  head_.method.assign(methodText.data(), methodText.size());
  head_.target.assign(target.data(), target.size());
  headHeld_ += methodText.size() + target.size();
  version_ = static_cast<unsigned>(version);
}

void RequestParser::on_response_impl(int, string_view, int, error_code& ec) { ec = http::error::bad_version; }

void RequestParser::on_field_impl(field, string_view nameText, string_view value, error_code& ec) {
  if (nameText.size() > kMaxFieldBytes || value.size() > kMaxFieldBytes || head_.headers.size() == kMaxFields) {
    ec = http::error::header_limit;
    return;
  }
  headHeld_ += nameText.size() + value.size() + kFieldEntryBytes;
  head_.headers.emplace_back(std::string(nameText.data(), nameText.size()), std::string(value.data(), value.size()));
}

void RequestParser::on_header_impl(error_code&) {}

// Not reserved from the Content-Length here: the connection reserves once the
// body has its room in the server's budget.
void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) {}

size_t RequestParser::on_body_impl(string_view bytes, error_code& ec) {
  return takeBody(bytes, content_length_remaining().value_or(bytes.size()), ec);
}

size_t RequestParser::takeBody(string_view bytes, std::uint64_t remain, error_code& ec) {
  size_t taken = std::min(bytes.size(), bodyAllowance_ - std::min(bodyAllowance_, body_.size()));
  if (taken > bodyLimit_ - body_.size()) {
    ec = http::error::body_limit;
    return 0;
  }
  body_.append(bytes.data(), taken);
  if (remain > taken && body_.size() == bodyAllowance_) {
    // More of the body is known to come; Beast gives what is left of the
    // bytes to a later put.
    pastAllowance_ = true;
    ec = http::error::need_more;
  }
  return taken;
}

// Refused as soon as the size is read, rather than when its bytes have come.
void RequestParser::on_chunk_header_impl(std::uint64_t size, string_view, error_code& ec) {
  if (size > bodyLimit_ - body_.size()) {
    ec = http::error::body_limit;
    return;
  }
  chunkBegun_ = chunkBegun_ || size > 0;
  chunkDataLeft_ = size;
}

size_t RequestParser::on_chunk_body_impl(std::uint64_t remain, string_view bytes, error_code& ec) {
  size_t taken = takeBody(bytes, remain, ec);
  chunkDataLeft_ = remain - taken;
  return taken;
}

void RequestParser::on_finish_impl(error_code&) {}

}  // namespace vorn::mcp
