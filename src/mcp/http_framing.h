#pragma once

#include <optional>
#include <string_view>

#include "mcp/http_handler.h"

// What the server takes from a request's head before it routes the request:
// where the request line begins, the version it is in, the path its target
// names, and whether its body can be read as framed.
namespace vorn::mcp {

// How many of the bytes are empty lines (CRLF, or a bare line feed) before
// anything else: a server ignores them before a request line (RFC 9112
// §2.2), since some clients send a line end after a body.
size_t emptyLinesAtStart(std::string_view bytes);

// The refusal of a request line the parser would not take for its version:
// 505 for a well-formed version of another major version than 1 ("HTTP/2.0"),
// 400 for any other. `unparsed` begins with the request line.
HttpReply badVersionRefusal(std::string_view unparsed);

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
