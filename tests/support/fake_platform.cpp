/*
 * Answers HTTP requests from scripted routes on a server thread and keeps a log for the test to
 * read. handle records each request, finds its route, takes that route's next reply under the one
 * mutex, and sends it after releasing the lock, either whole or piece by piece from a Stream. That
 * mutex guards the routes with their counters, the log and the unmatched list; each Stream has a
 * mutex of its own, taken after the shared one when both are needed. Stopping abandons the
 * streams, joins the server thread and only then reports what went unmatched or unused.
 */
#include "support/fake_platform.h"

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "base/text.h"
#include "support/eventually.h"

namespace vorn::testing {

namespace {

using namespace std::chrono_literals;

// A route "/a" fits the target "/a?x=1", whose path is "/a"; a route "/a?x=1" fits exactly that
// target and no other.
bool matchesRoute(std::string_view routePath, std::string_view path, std::string_view target) {
  return routePath.find('?') != std::string_view::npos ? routePath == target : routePath == path;
}

}  // namespace

struct FakePlatform::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  // A deque, since on returns references to its routes and adding at the end must leave them
  // valid.
  std::deque<Route> routes;
  std::vector<RecordedRequest> log;
  std::vector<std::string> unmatched;
  std::function<Reply(const RecordedRequest&)> otherwise;

  // The caller holds the mutex. Two passes go from the newest route to the oldest: with "/a?x=1"
  // scripted first and "/a" later, a request for "/a?x=1" still gets the first.
  Route* find(const RecordedRequest& request) {
    // Routes that name a whole target win over those that name only a path,
    // and a route scripted later wins over an earlier one for the same request,
    // so a test can override what its fixture set up.
    for (bool wholeTarget : {true, false}) {
      for (auto route = routes.rbegin(); route != routes.rend(); ++route) {
        if (route->matchesWholeTarget() == wholeTarget && route->matches(request.method, request.path, request.target)) {
          return &*route;
        }
      }
    }
    return nullptr;
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest request;
    request.method = req.method;
    request.target = req.target;
    auto question = req.target.find('?');
    request.path = req.target.substr(0, question);
    if (question != std::string::npos) request.query = req.target.substr(question + 1);
    for (const auto& [name, value] : req.headers) {
      // httplib adds these itself; they were not sent.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
      request.headers.emplace_back(name, value);
    }
    request.body = req.body;

    Reply reply;
    {
      // The reply is also computed under this lock, so simultaneous requests take a route's
      // replies one at a time. A reply function must not call members of the fake or of a route
      // that lock, as the mutex is not recursive.
      std::lock_guard lock(mutex);
      log.push_back(request);
      Route* route = find(request);
      if (route == nullptr && otherwise) {
        reply = otherwise(request);
      } else if (route == nullptr) {
        unmatched.push_back(request.method + " " + request.target);
        reply = {599, R"({"error":"fake platform: no route for )" + request.method + " " + request.path + "\"}"};
      } else {
        reply = route->take(request);
      }
    }
    arrived.notify_all();

    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (reply.stream != nullptr) {
      Stream* stream = reply.stream;
      stream->opened();
      // httplib calls this again as long as it returns true, so an empty turn after 50 ms merely
      // leads to another look. Returning false drops the connection without the closing chunk,
      // which is how a cut body looks to the client. The chunk is written before cut and finished
      // are examined, because next can report them together with the last chunk.
      res.set_chunked_content_provider(reply.contentType, [stream](size_t, httplib::DataSink& sink) {
        Stream::Next next = stream->next(50ms);
        if (next.abandoned) return false;
        if (!next.chunk.empty() && !sink.write(next.chunk.data(), next.chunk.size())) return false;
        if (next.cut) return false;
        if (next.finished) sink.done();
        return true;
      });
    } else if (!reply.body.empty() || !reply.contentType.empty()) {
      // What set_content does, with the body moved rather than copied: some
      // tests serve replies of many megabytes.
      res.body = std::move(reply.body);
      // Headers are a multimap to which set_header adds, so a Content-Type from reply.headers
      // would otherwise be sent twice.
      res.headers.erase("Content-Type");
      res.set_header("Content-Type", reply.contentType);
    }
  }
};

bool RecordedRequest::hasHeader(std::string_view name) const {
  for (const auto& header : headers) {
    if (text::equalFold(header.first, name)) return true;
  }
  return false;
}

std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& header : headers) {
    if (text::equalFold(header.first, name)) return header.second;
  }
  return "";
}

void Stream::write(std::string chunk) {
  {
    std::lock_guard lock(mutex_);
    chunks_.push_back(std::move(chunk));
  }
  changed_.notify_all();
}

void Stream::finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

void Stream::cut() {
  {
    std::lock_guard lock(mutex_);
    cut_ = true;
  }
  changed_.notify_all();
}

void Stream::abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  changed_.notify_all();
}

void Stream::opened() {
  {
    std::lock_guard lock(mutex_);
    opened_ = true;
  }
  changed_.notify_all();
}

bool Stream::waitUntilOpened(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return opened_; });
}

// Hands over at most one chunk per call and reports the end only with or after the last: after
// writes of "a" and "b" and a finish, the first call gives "a" with finished false, the second "b"
// with finished true. Abandonment is reported at once, whatever is still queued. On a time-out the
// chunk is empty and the flags are false.
Stream::Next Stream::next(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, wait, [&] { return !chunks_.empty() || finished_ || cut_ || abandoned_; });
  Next next;
  next.abandoned = abandoned_;
  if (!chunks_.empty()) {
    next.chunk = std::move(chunks_.front());
    chunks_.pop_front();
  }
  next.finished = finished_ && chunks_.empty();
  next.cut = cut_ && chunks_.empty();
  return next;
}

Route::Route(FakePlatform& owner, std::string method, std::string path)
    : owner_(owner), method_(std::move(method)), path_(std::move(path)) {}

Route& Route::reply(int status, std::string body, std::string contentType) {
  return reply(Reply{status, std::move(body), std::move(contentType)});
}

Route& Route::reply(Reply reply) {
  return respond([reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

Route& Route::respond(std::function<Reply(const RecordedRequest&)> handler) {
  std::lock_guard lock(owner_.impl_->mutex);
  replies_.push_back(std::move(handler));
  return *this;
}

Stream& Route::stream(int status, std::string contentType) {
  Stream* stream;
  {
    std::lock_guard lock(owner_.impl_->mutex);
    // A deque keeps the stream's address stable as more are added. The lock ends with this block
    // because reply takes the same mutex through respond.
    stream = &streams_.emplace_back();
  }
  Reply reply{status, "", std::move(contentType)};
  reply.stream = stream;
  this->reply(std::move(reply));
  return *stream;
}

Route& Route::optional() {
  std::lock_guard lock(owner_.impl_->mutex);
  required_ = false;
  return *this;
}

int Route::hits() const {
  std::lock_guard lock(owner_.impl_->mutex);
  return hits_;
}

bool Route::matches(std::string_view method, std::string_view path, std::string_view target) const {
  return method == method_ && matchesRoute(path_, path, target);
}

bool Route::matchesWholeTarget() const { return path_.find('?') != std::string::npos; }

Reply Route::take(const RecordedRequest& request) {
  ++hits_;
  if (replies_.empty()) return {200, ""};
  // With two replies, the first request gets index 0 and the second index 1; next_ then stays at
  // 2, so later requests get index 1 again. A route without replies has already answered 200 with
  // an empty body.
  size_t index = next_ < replies_.size() ? next_++ : replies_.size() - 1;
  return replies_[index](request);
}

FakePlatform::FakePlatform() : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  auto handler = [&impl](const httplib::Request& req, httplib::Response& res) { impl.handle(req, res); };
  // Matches every path, line breaks included.
  const char* any = "[\\s\\S]*";
  impl.server.Get(any, handler);
  impl.server.Post(any, handler);
  impl.server.Put(any, handler);
  impl.server.Patch(any, handler);
  impl.server.Delete(any, handler);
  impl.server.Options(any, handler);
  // An idle kept-alive connection is given up after one second, which limits how long stop waits
  // for its thread.
  impl.server.set_keep_alive_timeout(1);
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  if (impl.port <= 0) throw std::runtime_error("fake platform: cannot bind a port on 127.0.0.1");
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  if (!eventually([&impl] { return impl.server.is_running(); })) {
    throw std::runtime_error("fake platform: server did not start");
  }
}

FakePlatform::~FakePlatform() { stop(); }

void FakePlatform::stop() {
  // The join below leaves the thread not joinable, so a second call ends here.
  if (!impl_->thread.joinable()) return;
  // Before taking the lock, which a running handler holds.
  impl_->server.stop();
  {
    std::lock_guard lock(impl_->mutex);
    for (Route& route : impl_->routes) {
      // Wakes a provider waiting in next and makes it return false, so a stream the test never
      // finished does not hold up the join.
      for (Stream& stream : route.streams_) stream.abandon();
    }
  }
  // The server's thread ends once its connections' threads have: no handler
  // runs after this.
  impl_->thread.join();
  verify();
}

std::string FakePlatform::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

int FakePlatform::port() const { return impl_->port; }

Route& FakePlatform::on(std::string method, std::string path) {
  std::lock_guard lock(impl_->mutex);
  return impl_->routes.emplace_back(*this, std::move(method), std::move(path));
}

void FakePlatform::otherwise(std::function<Reply(const RecordedRequest&)> handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->otherwise = std::move(handler);
}

std::vector<RecordedRequest> FakePlatform::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

std::vector<RecordedRequest> FakePlatform::requests(std::string_view method, std::string_view path) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<RecordedRequest> found;
  for (const auto& request : impl_->log) {
    if (request.method == method && matchesRoute(path, request.path, request.target)) found.push_back(request);
  }
  return found;
}

RecordedRequest FakePlatform::lastRequest(std::string_view method, std::string_view path) const {
  auto found = requests(method, path);
  if (found.empty()) {
    ADD_FAILURE() << "fake platform: no request " << method << " " << path << " was received";
    return {};
  }
  return found.back();
}

bool FakePlatform::waitForRequests(std::string_view method, std::string_view path, size_t count,
                                   std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  // Counts over the whole log, so requests that arrived before the call count too. handle adds to
  // the log under the same mutex before it notifies, so no arrival is missed between check and
  // wait.
  return impl_->arrived.wait_for(lock, timeout, [&] {
    size_t n = 0;
    for (const auto& request : impl_->log) {
      if (request.method == method && matchesRoute(path, request.path, request.target)) ++n;
    }
    return n >= count;
  });
}

void FakePlatform::verify() {
  std::lock_guard lock(impl_->mutex);
  for (const auto& request : impl_->unmatched) ADD_FAILURE() << "fake platform: unexpected request " << request;
  // Cleared so that a second verify, such as the one in stop, does not report them again.
  impl_->unmatched.clear();
  for (Route& route : impl_->routes) {
    if (route.required_ && route.hits_ == 0) {
      ADD_FAILURE() << "fake platform: route " << route.describe() << " was never used";
      route.required_ = false;  // reported once
    }
  }
}

}  // namespace vorn::testing
