#include "mcp/http_request_parser.h"

#include <limits>

#include <boost/beast/http/error.hpp>

namespace vorn::mcp {

namespace http = boost::beast::http;

RequestParser::RequestParser(size_t headLimit, uint64_t bodyLimit) : headLimit_(headLimit), bodyLimit_(bodyLimit) {
  // Beast's own check depends on how the bytes arrived: set above the
  // limit, it leaves the judgement to putHead.
  header_limit(static_cast<std::uint32_t>(2 * headLimit));
  // Bounded as it arrives (on_body_impl), and so only once the request was
  // admitted: a refusal comes before any judgement of the body.
  body_limit(std::numeric_limits<std::uint64_t>::max());
}

size_t RequestParser::putHead(boost::asio::const_buffer bytes, error_code& ec) {
  // Beast may take the start line and whole fields before the rest of the
  // head is there, so the head is counted across calls.
  size_t used = put(bytes, ec);
  headBytes_ += used;
  size_t seen = ec == http::error::need_more ? headBytes_ + (bytes.size() - used) : headBytes_;
  if (seen <= headLimit_ || (ec && ec != http::error::need_more)) return used;
  ec = http::error::header_limit;
  return 0;
}

void RequestParser::on_request_impl(verb, string_view methodText, string_view target, int version, error_code&) {
  head_.method.assign(methodText.data(), methodText.size());
  head_.target.assign(target.data(), target.size());
  version_ = static_cast<unsigned>(version);
}

void RequestParser::on_response_impl(int, string_view, int, error_code& ec) { ec = http::error::bad_version; }

void RequestParser::on_field_impl(field, string_view nameText, string_view value, error_code& ec) {
  if (nameText.size() > kMaxFieldBytes || value.size() > kMaxFieldBytes) {
    ec = http::error::header_limit;
    return;
  }
  head_.headers.emplace_back(std::string(nameText.data(), nameText.size()), std::string(value.data(), value.size()));
}

void RequestParser::on_header_impl(error_code&) {}

// Not reserved from the Content-Length: memory grows with the bytes that came.
void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) {}

size_t RequestParser::on_body_impl(string_view bytes, error_code& ec) {
  if (bytes.size() > bodyLimit_ - body_.size()) {
    ec = http::error::body_limit;
    return 0;
  }
  body_.append(bytes.data(), bytes.size());
  return bytes.size();
}

void RequestParser::on_chunk_header_impl(std::uint64_t, string_view, error_code&) {}

size_t RequestParser::on_chunk_body_impl(std::uint64_t, string_view bytes, error_code& ec) {
  return on_body_impl(bytes, ec);
}

void RequestParser::on_finish_impl(error_code&) {}

}  // namespace vorn::mcp
