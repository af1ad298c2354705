#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "mcp/bearer_checks.h"
#include "mcp/project_owners.h"
#include "mcp/server.h"

// What the HTTP endpoint of the tool server decides about one request, apart
// from the connection that carries it.
namespace vorn::mcp {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The head of one HTTP request.
struct HttpRequest {
  std::string method;
  std::string target;
  Headers headers;

  // The first value of the header (names ignore case); empty when absent.
  std::string header(std::string_view name) const;
};

struct HttpReply {
  int status = 200;
  std::string contentType;  // empty: none
  std::string body;
  Headers headers;
};

// What a refusal for now asks the caller to wait before it sends again, in
// seconds (Retry-After).
inline constexpr const char* kRetryAfterSeconds = "5";

// A plain-text reply: the text and a line feed.
HttpReply plainReply(int status, std::string_view text);
// A refusal for now: 503 with the text, and Retry-After.
HttpReply retryLaterReply(std::string_view text);

// The request brings no usable bearer token.
class UnauthorizedError : public TypedError<UnauthorizedError> {
 public:
  UnauthorizedError() : TypedError("unauthorized") {}
};

// The token of an "Authorization: Bearer …" header (the scheme in any case,
// blanks around the token dropped); throws UnauthorizedError for none.
std::string bearerToken(const HttpRequest& request);

// Makes the tool server that runs the tool call of one request, acting with
// what the request brings; UnauthorizedError when it brings no credentials.
using Builder = std::function<std::unique_ptr<Server>(const HttpRequest& request)>;

// POST /mcp: one JSON-RPC message a request, no state between requests.
class HTTPHandler {
 public:
  // `listing` answers every message but a tool call: what it tells and
  // lists is the same for every request. `build` makes, for each tool call,
  // a server that offers the same tools acting for that request.
  // `checkBearer` asks the platform about the token of a request whose body
  // wants more room than a small body's; `orgOfProjects` finds who pays for
  // such a body when the platform accepts the token as scoped to projects
  // (without it, no one is found).
  HTTPHandler(std::shared_ptr<const Server> listing, Builder build, std::vector<std::string> allowedOrigins,
              BearerCheck checkBearer, OrgOfProjects orgOfProjects = {});

  // No Origin is allowed (clients that are no browsers send none); one that
  // is given must have a host and equal a configured origin, ignoring case
  // and the configured one's trailing slashes.
  bool originAllowed(std::string_view origin) const;

  // The checks that come before the body is read, in this order: method,
  // origin, content type, bearer token. Gives the refusal, or nothing for a
  // request whose body is to be read.
  std::optional<HttpReply> admit(const HttpRequest& request) const;

  const BearerCheck& bearerCheck() const { return checkBearer_; }
  const OrgOfProjects& orgOfProjects() const { return orgOfProjects_; }

  // The reply to a body that was read whole, unless it calls a tool: that
  // call is given back to be run, since it may wait on the platform.
  std::variant<HttpReply, ToolCall> answer(std::string_view body) const;

  // Runs the call with the server built for its request; 500, with what
  // failed recorded in the log, when that cannot be built.
  HttpReply run(const Context& ctx, const HttpRequest& request, const ToolCall& call) const;

 private:
  std::shared_ptr<const Server> listing_;
  Builder build_;
  std::vector<std::string> allowedOrigins_;
  BearerCheck checkBearer_;
  OrgOfProjects orgOfProjects_;
};

// The refusal of a body larger than a small one whose bearer the platform
// did not accept: 401 for a token it refused, 503 when it could not say.
// Nothing for an accepted one.
std::optional<HttpReply> bearerRefusal(BearerStanding standing);

// 200 with the reply as one line of JSON.
HttpReply jsonReply(const Reply& reply);

}  // namespace vorn::mcp
