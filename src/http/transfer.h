#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "base/context.h"
#include "http/http.h"
#include "http/kept_connections.h"

namespace vorn::http {

// When an exchange must end by: the time limit of the exchange, if any.
struct TimeLimit {
  std::chrono::steady_clock::time_point deadline;
  std::chrono::milliseconds length;
};

// One request/reply on its own curl easy handle, driven by the reader: no
// thread runs behind it, data is taken from the connection only while someone
// waits for headers or reads the body. Its multi handle, which holds the
// connection, comes from connections when given.
class Transfer {
 public:
  Transfer(const Request& request, bool withCredentials, std::optional<TimeLimit> limit,
           const std::shared_ptr<KeptConnections>& connections);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Drives the exchange until the final reply's headers are in.
  void awaitHeaders(const Context& ctx);
  int status() const { return status_; }
  // The final reply's headers, in the order they came.
  const std::vector<Header>& headers() const { return headers_; }
  // The absolute target of a redirect reply; empty for none.
  std::string redirectURL() const;

  size_t read(const Context& ctx, char* buffer, size_t size);

 private:
  template <class Done>
  void pump(const Context& ctx, Done done);
  void throwIfEnded(const Context& ctx) const;
  [[noreturn]] void throwTransportError() const;

  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static size_t onBody(char* data, size_t size, size_t count, void* self);

  LeasedMulti multi_;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  std::string body_;
  std::optional<TimeLimit> limit_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};

  bool headersDone_ = false;
  int status_ = 0;
  std::vector<Header> headers_;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  std::string received_;
  size_t readOffset_ = 0;
};

}  // namespace vorn::http
