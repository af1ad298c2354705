/*
 * Runs one HTTP exchange on curl's multi interface without a thread of its own. The constructor
 * configures an easy handle and attaches it to the leased multi handle; nothing is sent until
 * awaitHeaders or read calls pump, which does the network work in the caller's thread. While pump
 * runs, curl calls onHeader and onBody, which fill the headers, status and body buffer that the
 * waiting method tests for. pump also records the end of the exchange in finished_ and result_, so
 * awaitHeaders and read can tell a clean end from a failure.
 */
#include "http/transfer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "base/duration.h"
#include "base/error.h"
#include "base/text.h"
#include "http/curl_library.h"

namespace vorn::http {

namespace {

using Clock = std::chrono::steady_clock;

// Longest wait between two looks at the context while the connection is idle.
constexpr std::chrono::milliseconds kPollSlice{100};

// Comparing the sizes first keeps strncasecmp inside both texts and stops a mere prefix, such as
// "Content", from matching "Content-Type".
bool hasHeader(const std::vector<Header>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const Header& h) {
    return h.name.size() == name.size() && strncasecmp(h.name.data(), name.data(), name.size()) == 0;
  });
}

// The caller owns the returned list and must keep it until the easy handle is gone, since curl
// stores only the pointer.
curl_slist* buildHeaderList(const Request& request, bool withCredentials) {
  curl_slist* list = nullptr;
  auto add = [&](const std::string& line) {
    // slist_append copies the line, so a temporary will do. On failure it returns null and leaves
    // the old list intact, which must then be freed here.
    curl_slist* next = curl().slist_append(list, line.c_str());
    if (next == nullptr) {
      curl().slist_free_all(list);
      throw Error("out of memory building request headers");
    }
    list = next;
  };
  for (const Header& h : request.headers) add(h.name + ": " + h.value);
  if (withCredentials) {
    for (const Header& h : request.credentials) add(h.name + ": " + h.value);
  }
  // curl adds these on its own for bodies; the request says what it sends.
  if (!hasHeader(request.headers, "Content-Type")) add("Content-Type:");
  // A name with nothing after the colon removes curl's own header. Without this one curl could
  // hold back a large body while it waits for a 100 Continue.
  add("Expect:");
  return list;
}

bool sendsBody(const Request& request) {
  // POST, PUT and PATCH carry a (possibly empty) body with its length, as
  // servers expect; other methods only when one is given.
  return request.body || request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
}

}  // namespace

Transfer::Transfer(const Request& request, bool withCredentials, std::optional<TimeLimit> limit,
                   const std::shared_ptr<KeptConnections>& connections)
    : multi_(connections ? connections->lease() : LeasedMulti()), limit_(limit) {
  easy_ = curl().easy_init();
  if (easy_ == nullptr) throw Error("out of memory starting a request");
  // A throwing constructor never reaches ~Transfer, so the easy handle is cleaned up by hand;
  // multi_ is a complete member and goes back by its own destructor.
  try {
    headerList_ = buildHeaderList(request, withCredentials);
  } catch (...) {
    curl().easy_cleanup(easy_);
    throw;
  }

  curl().easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
  curl().easy_setopt(easy_, CURLOPT_PATH_AS_IS, 1L);
  curl().easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl().easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  // Each hop is a Transfer of its own: the caller reads redirectURL and decides whether
  // credentials go along.
  curl().easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
  // Otherwise a proxy's answer to CONNECT would pass through onHeader like a reply of the server.
  curl().easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl().easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl().easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
  curl().easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
  curl().easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl().easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
  curl().easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  // The system store stays trusted; the usual variables add a file or folder.
  if (const char* file = std::getenv("SSL_CERT_FILE"); file != nullptr && *file != '\0') {
    curl().easy_setopt(easy_, CURLOPT_CAINFO, file);
  }
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir != nullptr && *dir != '\0') {
    curl().easy_setopt(easy_, CURLOPT_CAPATH, dir);
  }

  if (request.method == "GET" && !request.body) {
    curl().easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  } else {
    // This replaces only the method word. A GET with a body comes here too, because POSTFIELDS
    // alone would turn it into a POST.
    curl().easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (sendsBody(request)) {
    // curl does not copy POSTFIELDS, so the bytes live in body_ as long as the handle. The
    // explicit size lets a body hold zero bytes and gives an empty POST a length of 0.
    body_ = request.body.value_or("");
    curl().easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.data());
    curl().easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
  }
  curl().multi_add_handle(multi_.get(), easy_);
}

// Removing an easy handle whose exchange is unfinished makes curl close its
// connection, so a kept multi handle never offers a half-read one again.
Transfer::~Transfer() {
  // The order matters: detach, clean up, then free the list the handle pointed to. multi_ is
  // destroyed after this body, so its pool receives a handle with nothing attached.
  curl().multi_remove_handle(multi_.get(), easy_);
  curl().easy_cleanup(easy_);
  curl().slist_free_all(headerList_);
}

// curl passes one whole header line per call. Returning anything but the full byte count would
// abort the transfer.
size_t Transfer::onHeader(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<Transfer*>(self);
  std::string_view line(data, size * count);
  // Each reply (an interim one, the final one) starts with its status line.
  if (line.starts_with("HTTP/")) {
    transfer->headers_.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    // Only the first colon splits, so a Location value keeps the colons of its URL.
    transfer->headers_.push_back({std::string(line.substr(0, colon)), text::trimSpace(line.substr(colon + 1))});
  }
  if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl().easy_getinfo(transfer->easy_, CURLINFO_RESPONSE_CODE, &code);
    // Interim replies (100 Continue) are followed by the real one.
    if (code >= 200) {
      transfer->status_ = static_cast<int>(code);
      transfer->headersDone_ = true;
    }
  }
  return size * count;
}

// Body bytes may arrive in the same round as the headers, while awaitHeaders is still waiting;
// they stay in received_ for the first read.
size_t Transfer::onBody(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<Transfer*>(self);
  transfer->received_.append(data, size * count);
  return size * count;
}

// The context is tested first, so a cancellation is reported as such even when the time limit has
// passed too.
void Transfer::throwIfEnded(const Context& ctx) const {
  if (ctx.done()) throw contextError(ctx);
  if (limit_ && Clock::now() >= limit_->deadline) {
    auto length = limit_->length;
    // A limit of 60000 ms is formatted as 60 seconds, one of 1500 ms as "1500ms".
    bool wholeSeconds = length % std::chrono::seconds(1) == std::chrono::milliseconds(0);
    throw Error(fmt::format("timed out after {}",
                            wholeSeconds ? formatDuration(std::chrono::duration_cast<std::chrono::seconds>(length))
                                         : fmt::format("{}ms", length.count())));
  }
}

void Transfer::throwTransportError() const {
  throw curlError(errorBuffer_[0] != '\0' ? errorBuffer_ : curl().easy_strerror(result_));
}

// Returns once done() holds or the exchange has finished, so callers must test which it was.
// done() is tested before the context: bytes already buffered are still delivered after a
// cancellation.
template <class Done>
void Transfer::pump(const Context& ctx, Done done) {
  while (!done() && !finished_) {
    throwIfEnded(ctx);
    int running = 0;
    CURLMcode code = curl().multi_perform(multi_.get(), &running);
    if (code != CURLM_OK) throw curlError(curl().multi_strerror(code));
    int queued = 0;
    // The multi handle carries a single easy handle, so a DONE message can only be about this
    // exchange.
    while (CURLMsg* message = curl().multi_info_read(multi_.get(), &queued)) {
      if (message->msg == CURLMSG_DONE) {
        finished_ = true;
        result_ = message->data.result;
      }
    }
    // Tested again before waiting, or data that has just come in would sit through a poll.
    if (done() || finished_) break;

    auto wait = kPollSlice;
    // Can only shorten the wait. With 30.4 ms left the cast gives 30 and the extra one 31, so the
    // poll ends after the deadline instead of spinning just before it; a passed deadline gives 0.
    auto until = [&](Clock::time_point deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = std::clamp(left + std::chrono::milliseconds(1), std::chrono::milliseconds(0), wait);
    };
    if (auto deadline = ctx.deadline()) until(*deadline);
    if (limit_) until(limit_->deadline);
    code = curl().multi_poll(multi_.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr);
    if (code != CURLM_OK) throw curlError(curl().multi_strerror(code));
  }
}

void Transfer::awaitHeaders(const Context& ctx) {
  pump(ctx, [&] { return headersDone_; });
  // If the headers came but the exchange has already failed, this still succeeds; read reports the
  // failure after the buffered bytes.
  if (!headersDone_) {
    if (result_ != CURLE_OK) throwTransportError();
    throw Error("connection closed before the reply's headers arrived");
  }
}

std::string Transfer::redirectURL() const {
  char* url = nullptr;
  if (curl().easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &url) != CURLE_OK || url == nullptr) return "";
  return url;
}

size_t Transfer::read(const Context& ctx, char* buffer, size_t size) {
  if (size == 0) return 0;
  pump(ctx, [&] { return readOffset_ < received_.size(); });
  size_t available = received_.size() - readOffset_;
  // pump returned without data, so the exchange is over and result_ separates the end of the body
  // from a broken transfer.
  if (available == 0) {
    if (result_ != CURLE_OK) throwTransportError();
    return 0;
  }
  size_t n = std::min(available, size);
  std::memcpy(buffer, received_.data() + readOffset_, n);
  readOffset_ += n;
  // Ten buffered bytes read four at a time give 4, 4 and 2; then the buffer starts afresh, so
  // consumed bytes do not pile up.
  if (readOffset_ == received_.size()) {
    received_.clear();
    readOffset_ = 0;
  }
  return n;
}

}  // namespace vorn::http
