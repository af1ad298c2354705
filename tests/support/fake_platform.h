#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/eventually.h"

namespace vorn::testing {

// One request as the fake received it.
struct RecordedRequest {
  std::string method;
  std::string target;  // raw request target, undecoded: path and query
  std::string path;    // target up to the "?"
  std::string query;   // after the "?", undecoded; empty for none
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  bool hasHeader(std::string_view name) const;
  // The first value of a header (names ignore case); empty when absent.
  std::string header(std::string_view name) const;
};

// A reply body the test writes piece by piece while the client reads it.
class Stream {
 public:
  void write(std::string chunk);
  // Ends the body.
  void finish();
  // Drops the connection before the body's end, as a broken stream does,
  // once the chunks written so far are sent.
  void cut();
  // True once a request has reached this stream, false after the timeout.
  bool waitUntilOpened(std::chrono::milliseconds timeout = waitLimit);

 private:
  friend class FakePlatform;
  struct Next {
    std::string chunk;
    bool finished = false;
    bool cut = false;
    bool abandoned = false;
  };
  void opened();
  // The next chunk, waiting at most the given time for one.
  Next next(std::chrono::milliseconds wait);
  // The fake ends: the server side stops waiting.
  void abandon();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> chunks_;
  bool finished_ = false;
  bool cut_ = false;
  bool abandoned_ = false;
  bool opened_ = false;
};

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  Stream* stream = nullptr;  // set: the body is streamed from it instead
};

class FakePlatform;

// What the fake answers to one method and path. Replies given in turn form a
// sequence: each request takes the next, the last one repeats. A route is
// required unless marked optional: the test fails when it was never used.
class Route {
 public:
  Route(FakePlatform& owner, std::string method, std::string path);

  Route& reply(int status, std::string body = "", std::string contentType = "application/json");
  Route& reply(Reply reply);
  // A reply computed from the request.
  Route& respond(std::function<Reply(const RecordedRequest&)> handler);
  // A streamed reply; the returned stream lives as long as the fake.
  Stream& stream(int status = 200, std::string contentType = "text/plain");
  Route& optional();

  int hits() const;

 private:
  friend class FakePlatform;
  bool matches(std::string_view method, std::string_view path, std::string_view target) const;
  bool matchesWholeTarget() const;
  // The reply to the next request; the fake's lock is held.
  Reply take(const RecordedRequest& request);
  std::string describe() const { return method_ + " " + path_; }

  FakePlatform& owner_;
  std::string method_;
  std::string path_;
  std::vector<std::function<Reply(const RecordedRequest&)>> replies_;
  std::deque<Stream> streams_;
  size_t next_ = 0;
  int hits_ = 0;
  bool required_ = true;
};

// The platform's API and sign-in server in the test process: an HTTP server
// on 127.0.0.1 with a port the system picks. Tests script routes by method
// and raw path (a path with "?" must match the whole raw target, one without
// matches any query; of two routes for the same request the later one
// answers) and read the log of requests. A request that no route
// matches is answered with 599 and fails the test, and so does a required
// route that was never used; both are reported when the fake ends.
class FakePlatform {
 public:
  FakePlatform();
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // "http://127.0.0.1:<port>"
  std::string url() const;
  int port() const;

  Route& on(std::string method, std::string path);
  // Answers the requests that no route matches, instead of failing the test:
  // for tests that run commands whose every request cannot be scripted.
  void otherwise(std::function<Reply(const RecordedRequest&)> handler);

  std::vector<RecordedRequest> requests() const;
  // The requests that match method and path as a route would.
  std::vector<RecordedRequest> requests(std::string_view method, std::string_view path) const;
  // The last such request; fails the test when there is none.
  RecordedRequest lastRequest(std::string_view method, std::string_view path) const;
  // Waits until at least count such requests arrived; false after the timeout.
  bool waitForRequests(std::string_view method, std::string_view path, size_t count,
                       std::chrono::milliseconds timeout = waitLimit) const;

  // Reports unmatched requests and unused required routes now (also done
  // when the fake ends) and clears them.
  void verify();

  // Ends the streams, stops serving and waits for the handlers still
  // running, then verifies; the request log stays readable. A handler may
  // use what its test owns only if the fake stops before that goes: a
  // fixture stops it in TearDown, before its members are destroyed (the
  // fake's own destructor comes after theirs). Done once; the destructor
  // does it too.
  void stop();

  struct Impl;

 private:
  friend class Route;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorn::testing
