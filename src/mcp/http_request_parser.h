#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/beast/http/basic_parser.hpp>

#include "mcp/http_handler.h"

namespace vorn::mcp {

// The longest field name or value taken, as the server always has; a longer
// one is refused like a head over its limit (http::error::header_limit).
inline constexpr size_t kMaxFieldBytes = 65533;
// The most fields a head may have, so that what a head holds is bounded as
// its bytes are: each field costs an entry besides its text. More are
// refused like a head over its limit.
inline constexpr size_t kMaxFields = 4096;
// What a field holds beyond its text: its entry in the list, which grows by
// doubling, and the allocator's share of its two strings.
inline constexpr size_t kFieldEntryBytes = 2 * sizeof(Headers::value_type) + 32;

// The longest chunk line, or last chunk with its trailer section, taken
// before it has ended; a longer one is refused like a malformed chunk.
inline constexpr size_t kMaxChunkLineBytes = 64 << 10;

// Parses one request into the server's own head and a body of bounded size.
// Limits are reported as errors of the parse, never thrown, so that no
// request can end more than its connection.
class RequestParser : public boost::beast::http::basic_parser<true> {
 public:
  using error_code = boost::beast::error_code;

  RequestParser(size_t headLimit, uint64_t bodyLimit);

  // Parses the head on from `bytes`, what was received and not yet taken:
  // the bytes it took (need_more until the head is whole), which are all
  // its whole fields, so that the bytes left over are at most one field and
  // a read. A head longer than the limit fails with header_limit, however
  // its bytes arrived. HTTP/1.2 to 1.9 are taken as HTTP/1.1.
  size_t putHead(boost::asio::const_buffer bytes, error_code& ec);

  // Parses the body on from `bytes` like put, and refuses at once what
  // could only end in a wait for the deadline: a chunk line ended by a bare
  // line feed (RFC 9112 keeps chunk lines to CRLF), or one that never ends.
  // Takes no more of the body's own bytes, whatever its framing, than the
  // allowance: once the body holds it and more of it is known to come, the
  // parse ends there with need_more and pastAllowance().
  size_t putBody(boost::asio::const_buffer bytes, error_code& ec, size_t allowance = SIZE_MAX);
  // Whether the last putBody found the body past its allowance.
  bool pastAllowance() const { return pastAllowance_; }
  // What the request still needs from its connection past `buffered`, the
  // bytes received and not yet parsed: none once they end it, at least a
  // byte while its head is not whole or a chunked body's last chunk and
  // trailer section are not among them.
  uint64_t stillToCome(std::string_view buffered) const;

  const HttpRequest& head() const { return head_; }
  // What the fields taken so far hold.
  size_t headHeld() const { return headHeld_; }
  unsigned version() const { return version_; }
  const std::string& body() const { return body_; }
  // Makes room for a body of this many bytes before they come; mapped but
  // not touched, so only what arrives costs memory.
  void reserveBody(size_t bytes) { body_.reserve(bytes); }
  void dropBody() { std::string().swap(body_); }

 private:
  using string_view = boost::beast::string_view;
  using verb = boost::beast::http::verb;
  using field = boost::beast::http::field;

  // putHead past the start line, or of a head whose start line Beast takes
  // as it came.
  size_t putHeadLines(std::string_view text, error_code& ec);

  void on_request_impl(verb method, string_view methodText, string_view target, int version, error_code& ec) override;
  void on_response_impl(int status, string_view reason, int version, error_code& ec) override;
  void on_field_impl(field name, string_view nameText, string_view value, error_code& ec) override;
  void on_header_impl(error_code& ec) override;
  void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code& ec) override;
  size_t on_body_impl(string_view bytes, error_code& ec) override;
  void on_chunk_header_impl(std::uint64_t size, string_view extensions, error_code& ec) override;
  size_t on_chunk_body_impl(std::uint64_t remain, string_view bytes, error_code& ec) override;
  void on_finish_impl(error_code& ec) override;
  // Takes the bytes of the body, of which `remain` are known to follow with
  // them, as far as the limit and the allowance allow.
  size_t takeBody(string_view bytes, std::uint64_t remain, error_code& ec);

  size_t headLimit_;
  size_t headBytes_ = 0;  // taken by putHead
  size_t headHeld_ = 0;
  HttpRequest head_;
  unsigned version_ = 11;
  std::string body_;
  uint64_t bodyLimit_;
  size_t bodyAllowance_ = SIZE_MAX;  // of the putBody under way
  bool pastAllowance_ = false;
  // Where a chunked body's parse stands: whether a chunk with data began,
  // and the bytes of its data not yet taken, which a line end follows.
  bool chunkBegun_ = false;
  uint64_t chunkDataLeft_ = 0;
};

}  // namespace vorn::mcp
