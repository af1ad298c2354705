#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"

namespace vorn::http {

struct Header {
  std::string name;
  std::string value;
};

struct Request {
  std::string method;
  std::string url;
  // Sent on every hop of a redirect chain.
  std::vector<Header> headers;
  // Sent only while a redirect chain stays on the origin (scheme, host and
  // port) of url, so a sign-in never reaches another host.
  std::vector<Header> credentials;
  std::optional<std::string> body;
};

// The time-out of an ordinary request: the platform API's and the sign-in
// server's, so that a server that never answers cannot hang a command.
inline constexpr std::chrono::seconds kRequestTimeout{60};

class KeptConnections;

struct Limits {
  // Bounds the whole exchange, from connecting to the last byte of the body;
  // none when empty (only the context ends the exchange then).
  std::optional<std::chrono::milliseconds> timeout;
  // Where the exchange takes its connection from and leaves it for the next;
  // none: a connection of its own, closed at its end.
  std::shared_ptr<KeptConnections> connections;
};

// Throws an Error saying what is wrong with a request before anything is
// sent: a URL that does not parse or whose scheme is neither http nor https,
// a method that is no HTTP token, a header name or value holding a line break
// or another control character (the value itself is not repeated, it may be
// a secret).
void checkRequest(const Request& request);

// Whether a text can be sent as a header's value: it holds no line break or
// other control character, which checkRequest refuses.
bool fitsHeaderValue(std::string_view value);

class Transfer;

// The reply to a request whose headers have arrived; its body is read as it
// comes. Cancelling the request's context ends a read in progress within a
// fraction of a second; close() (or the end of the object) drops the
// connection.
class Response {
 public:
  Response(std::unique_ptr<Transfer> transfer, Context context);
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

  int status() const;
  const std::vector<Header>& headers() const;
  // Up to size bytes of the body; 0 at its end. Throws an Error on a broken
  // connection, a cancelled context or a passed time limit.
  size_t read(char* buffer, size_t size);
  std::string readAll();
  void close();

 private:
  std::unique_ptr<Transfer> transfer_;
  Context context_;
};

// Sends the request and waits for the headers of the final reply. Redirects
// are followed (10 requests at most): 301, 302 and 303 turn other methods into GET
// without body, 307 and 308 repeat the request; a redirect from https to
// http is refused; credentials are dropped once the chain leaves the first
// origin. Paths are sent exactly as given (no dot segments removed).
// Throws checkRequest's errors, or the transport's error text ("context
// canceled", "context deadline exceeded" and "timed out after …" among them).
Response open(const Context& ctx, Request request, Limits limits = {});

struct Reply {
  int status = 0;
  std::string body;
  std::vector<Header> headers;

  // The first value of a header (names ignore case); empty when absent.
  std::string header(std::string_view name) const;
};

// The largest body send() collects: far above any real reply, low enough
// that a broken or hostile server cannot fill the memory.
constexpr size_t kMaxReplyBody = size_t{64} << 20;

// open() and the whole body. Throws "reply larger than 64 MiB" once the body
// grows past kMaxReplyBody.
Reply send(const Context& ctx, Request request, Limits limits = {});

}  // namespace vorn::http
