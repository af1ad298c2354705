#pragma once

#include <optional>
#include <string_view>

#include "mcp/http_handler.h"

// What the server takes from a request's head before it routes the request:
// the path its target names, and whether its body can be read as framed.
namespace vorn::mcp {

// The path of the target without its query: the origin form ("/mcp") as it
// is, the absolute form ("http://host:port/mcp") cut to its path; empty for
// any other form.
std::string_view targetPath(std::string_view target);

// The refusal of a request without exactly one Host field (an HTTP/1.0 one
// may have none), or with more than one Authorization or Origin field: which
// of several the server would go by is not for it to guess. Nothing when the
// request has them as it should.
std::optional<HttpReply> fieldCountRefusal(const HttpRequest& head, unsigned version);

// The refusal of a request whose transfer codings the server cannot frame
// or decode: 400 when chunked is not the final coding (or the parser did not
// frame the body as chunked), since the body's end cannot be known; 501 when
// another coding comes before it. Nothing when the request has none.
std::optional<HttpReply> transferCodingRefusal(const HttpRequest& head, bool framedAsChunked);

}  // namespace vorn::mcp
