/*
 * Turns one JSON-RPC request over HTTP into its reply, in stages the caller drives. admit judges
 * the head; once the body is read, answer gives it to the shared listing server and returns either
 * a finished reply or a tool call, which run executes on a server built for that request.
 * bearerRefusal stands apart and maps the platform's verdict on a token to a reply. The handler's
 * methods are const and keep nothing between requests.
 */
#include "mcp/http_handler.h"

#include "base/logger.h"
#include "base/text.h"
#include "http/url.h"

namespace vorn::mcp {

namespace {

constexpr std::string_view kBearer = "bearer ";
constexpr const char* kBearerChallenge = R"(Bearer realm="vornctl mcp")";

}  // namespace

// An absent header and one with an empty value look the same to the caller; where a name repeats,
// the later values are ignored.
std::string HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (text::toLowerAscii(key) == text::toLowerAscii(name)) return value;
  }
  return "";
}

HttpReply plainReply(int status, std::string_view text) {
  // The nosniff header keeps a browser from reading the text as another type, which matters
  // because some refusals quote parts of the request.
  return {status, "text/plain; charset=utf-8", std::string(text) + "\n", {{"X-Content-Type-Options", "nosniff"}}};
}

HttpReply retryLaterReply(std::string_view text) {
  HttpReply reply = plainReply(503, text);
  reply.headers.emplace_back("Retry-After", kRetryAfterSeconds);
  return reply;
}

std::string bearerToken(const HttpRequest& request) {
  std::string authorization = request.header("Authorization");
  // The prefix holds its trailing space, 7 characters in all, so at least one must follow it:
  // "Bearer " ends here, and "Bearer" with two spaces passes on to the empty check after trimming.
  if (authorization.size() <= kBearer.size() ||
      text::toLowerAscii(authorization.substr(0, kBearer.size())) != kBearer) {
    throw UnauthorizedError();
  }
  std::string token = text::trimSpace(std::string_view(authorization).substr(kBearer.size()));
  if (token.empty()) throw UnauthorizedError();
  return token;
}

HTTPHandler::HTTPHandler(std::shared_ptr<const Server> listing, Builder build, std::vector<std::string> allowedOrigins,
                         BearerCheck checkBearer, OrgOfProjects orgOfProjects)
    : listing_(std::move(listing)), build_(std::move(build)), allowedOrigins_(std::move(allowedOrigins)),
      checkBearer_(std::move(checkBearer)), orgOfProjects_(std::move(orgOfProjects)) {}

bool HTTPHandler::originAllowed(std::string_view origin) const {
  if (origin.empty()) return true;
  try {
    // Parsed only to rule out an origin that is malformed or has no host, even if the configured
    // list holds the same text; the comparison below uses the whole string.
    if (vorn::http::parseUrl(origin).host.empty()) return false;
  } catch (const Error&) {
    return false;
  }
  for (std::string allowed : allowedOrigins_) {
    while (!allowed.empty() && allowed.back() == '/') allowed.pop_back();
    if (text::toLowerAscii(allowed) == text::toLowerAscii(origin)) return true;
  }
  return false;
}

std::optional<HttpReply> HTTPHandler::admit(const HttpRequest& request) const {
  if (request.method != "POST") {
    HttpReply refusal = plainReply(405, "use POST with one JSON-RPC message");
    refusal.headers.emplace_back("Allow", "POST");
    return refusal;
  }
  if (!originAllowed(request.header("Origin"))) return plainReply(403, "origin not allowed");
  if (!std::string_view(request.header("Content-Type")).starts_with("application/json")) {
    return plainReply(415, "content type must be application/json");
  }
  try {
    // Only the presence of a token is tested here, and its value dropped; whether the platform
    // accepts it is a separate question.
    bearerToken(request);
  } catch (const UnauthorizedError&) {
    HttpReply refusal = plainReply(401, "a bearer token is required");
    refusal.headers.emplace_back("WWW-Authenticate", kBearerChallenge);
    return refusal;
  }
  return std::nullopt;
}

std::optional<HttpReply> bearerRefusal(BearerStanding standing) {
  if (standing == BearerStanding::refused) {
    HttpReply refusal = plainReply(401, "the platform does not accept this bearer token: send a valid platform token");
    // Unlike the challenge in admit, this one names an error, because a token did come and was
    // turned down.
    refusal.headers.emplace_back("WWW-Authenticate", std::string(kBearerChallenge) + R"(, error="invalid_token")");
    return refusal;
  }
  if (standing == BearerStanding::unknown) {
    return retryLaterReply(
        "the platform could not say whether it accepts this bearer token; send this one again in a moment");
  }
  return std::nullopt;
}

std::variant<HttpReply, ToolCall> HTTPHandler::answer(std::string_view body) const {
  Dispatch dispatched = listing_->dispatch(body);
  if (auto* call = std::get_if<ToolCall>(&dispatched)) return std::move(*call);
  if (auto* reply = std::get_if<Reply>(&dispatched)) return jsonReply(*reply);
  // Neither a call nor a reply came of the message, so there is nothing to send back but the
  // status.
  return HttpReply{202, "", "", {}};
}

HttpReply HTTPHandler::run(const Context& ctx, const HttpRequest& request, const ToolCall& call) const {
  // Declared outside the try so that it lives on for the call below. Only the build is guarded: an
  // exception from the run itself reaches the caller.
  std::unique_ptr<Server> server;
  try {
    server = build_(request);
  } catch (const std::exception&) {
    // What failed stays in the server's log: its text may tell more of the
    // server than a caller should learn.
    logging::recordCurrentError("build the tool server for a request");
    return plainReply(500, "server error: the tools for this request could not be made; the server's log says why");
  }
  return jsonReply(server->run(ctx, call));
}

// The status is 200 whatever the reply holds.
HttpReply jsonReply(const Reply& reply) { return {200, "application/json", reply.encode() + "\n", {}}; }

}  // namespace vorn::mcp
