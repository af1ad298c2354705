/*
 * Sends a request, follows its redirects and gives the final reply as a stream or as a whole. open
 * checks the request and makes a new Transfer for each hop; the last one moves into the Response,
 * which reads the body from it. send builds on open and collects the body up to a size limit. The
 * time limit is turned into one point in time before the first hop, so redirects do not extend it.
 */
#include "http/http.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "http/transfer.h"
#include "http/url.h"

namespace vorn::http {

namespace {

constexpr int kMaxRedirects = 10;

bool isToken(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

void checkHeaders(const std::vector<Header>& headers) {
  for (const Header& h : headers) {
    if (!isToken(h.name)) throw Error(fmt::format("invalid header name {}", text::quoted(h.name)));
    if (!fitsHeaderValue(h.value)) {
      throw Error(fmt::format("the value of header {} holds a line break or another control character", h.name));
    }
  }
}

// Other 3xx replies, such as 304, go to the caller as they are.
bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The request of the next hop after a redirect reply, as browsers and most
// HTTP clients make it.
void redirect(Request& request, int status, std::string target) {
  // A POST answered with 302 goes on as a GET without body or Content-Type; 307 and 308 repeat the
  // method and body unchanged.
  if (status != 307 && status != 308) {
    if (request.method != "HEAD") request.method = "GET";
    request.body.reset();
    std::erase_if(request.headers, [](const Header& h) { return text::equalFold(h.name, "Content-Type"); });
  }
  request.url = std::move(target);
}

}  // namespace

bool fitsHeaderValue(std::string_view value) {
  // Refuses a tab too, while bytes from 0x80 up pass, as the comparison is unsigned.
  return std::none_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

void checkRequest(const Request& request) {
  if (!isToken(request.method)) throw Error(fmt::format("invalid method {}", text::quoted(request.method)));
  originOf(request.url);
  checkHeaders(request.headers);
  checkHeaders(request.credentials);
}

Response open(const Context& ctx, Request request, Limits limits) {
  checkRequest(request);
  std::optional<TimeLimit> limit;
  if (limits.timeout) limit = TimeLimit{std::chrono::steady_clock::now() + *limits.timeout, *limits.timeout};

  const Origin first = originOf(request.url);
  bool withCredentials = true;
  for (int hops = 0;; ++hops) {
    auto transfer = std::make_unique<Transfer>(request, withCredentials, limit, limits.connections);
    transfer->awaitHeaders(ctx);
    std::string target = isRedirect(transfer->status()) ? transfer->redirectURL() : "";
    // A redirect status without a target also ends here and is returned as the final response.
    if (target.empty()) return Response(std::move(transfer), ctx);

    // The tenth redirect reply in a row has hops at 9, and 9 + 1 reaches the limit, so at most ten
    // requests go out.
    if (hops + 1 >= kMaxRedirects) throw Error(fmt::format("stopped after {} redirects", kMaxRedirects));
    Origin next = originOf(target);
    if (first.scheme == "https" && next.scheme != "https") {
      throw Error(fmt::format("refused a redirect from https to {}", next.scheme));
    }
    // Never set back: once a hop leaves the first origin, later hops go without credentials even
    // if they return to it.
    if (next != first) withCredentials = false;
    redirect(request, transfer->status(), std::move(target));
  }
}

Reply send(const Context& ctx, Request request, Limits limits) {
  Response response = open(ctx, std::move(request), limits);
  Reply reply{response.status(), {}, response.headers()};
  char buffer[16384];
  while (size_t n = response.read(buffer, sizeof buffer)) {
    // The body never exceeds the limit, so the subtraction cannot wrap; a body of exactly the
    // limit is accepted.
    if (n > kMaxReplyBody - reply.body.size()) {
      throw Error(fmt::format("reply larger than {} MiB", kMaxReplyBody >> 20));
    }
    reply.body.append(buffer, n);
  }
  return reply;
}

Response::Response(std::unique_ptr<Transfer> transfer, Context context)
    : transfer_(std::move(transfer)), context_(std::move(context)) {}
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

// After close() there is no transfer: the status is 0, the headers are empty and reads give 0.
int Response::status() const { return transfer_ ? transfer_->status() : 0; }

const std::vector<Header>& Response::headers() const {
  static const std::vector<Header> none;
  return transfer_ ? transfer_->headers() : none;
}

std::string Reply::header(std::string_view name) const {
  for (const Header& h : headers) {
    // The first match wins, and a missing header looks the same as an empty one.
    if (text::equalFold(h.name, name)) return h.value;
  }
  return "";
}

size_t Response::read(char* buffer, size_t size) {
  if (!transfer_) return 0;
  return transfer_->read(context_, buffer, size);
}

std::string Response::readAll() {
  std::string all;
  char buffer[16384];
  while (size_t n = read(buffer, sizeof buffer)) all.append(buffer, n);
  return all;
}

void Response::close() { transfer_.reset(); }

}  // namespace vorn::http
