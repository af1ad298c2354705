/*
 * Serves one fixed JSON body over keep-alive connections while counting connections, requests and
 * replies not yet sent. Each connection runs serve, which reads a request, has next count it and
 * pick its ending, may park on a timer, then writes the reply and goes on or ends as picked. The
 * mutex guards the counters and scripted endings, as the test's thread uses them too; the queue of
 * parked replies has no lock and is touched only on the server's loop, which is why the release
 * calls post their work there.
 */
#include "support/counting_http_server.h"

#include "support/loopback_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

namespace vorn::testing {

namespace beast = boost::beast;
using boost::system::error_code;

struct CountingHttpServer::Impl {
  std::string body;
  mutable std::mutex mutex;
  std::deque<ReplyEnd> ends;
  int connections = 0;
  int requests = 0;
  int inFlight = 0;
  int mostInFlight = 0;
  std::atomic<bool> holding{false};
  // On the server's loop: the waits of the replies held, the longest first.
  std::deque<std::shared_ptr<net::steady_timer>> held;
  std::unique_ptr<LoopbackServer> server;  // last: stopped first

  // Counts the request and says how its reply ends.
  ReplyEnd next() {
    std::lock_guard lock(mutex);
    ++requests;
    mostInFlight = std::max(mostInFlight, ++inFlight);
    if (ends.empty()) return ReplyEnd::keepAlive;
    ReplyEnd end = ends.front();
    ends.pop_front();
    return end;
  }

  std::string reply(ReplyEnd end) const {
    // For the body "{}" a cut-off reply announces 3 bytes and sends 2, so the client goes on
    // waiting for the last one.
    size_t length = end == ReplyEnd::cutOff ? body.size() + 1 : body.size();
    return fmt::format("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: {}\r\n{}\r\n{}", length,
                       end == ReplyEnd::close ? "Connection: close\r\n" : "", body);
  }

  net::awaitable<void> serve(tcp::socket socket) {
    {
      std::lock_guard lock(mutex);
      ++connections;
    }
    beast::flat_buffer buffer;
    error_code ec;
    for (;;) {
      beast::http::request<beast::http::string_body> request;
      co_await beast::http::async_read(socket, buffer, request, net::redirect_error(use, ec));
      if (ec) co_return;
      ReplyEnd end = next();
      if (holding) {
        // A timer set to the end of time does not expire by itself; a release cancels it. The
        // cancellation shows up in ec, which is not looked at here and is overwritten by the write
        // below.
        auto wait = std::make_shared<net::steady_timer>(socket.get_executor(), net::steady_timer::time_point::max());
        held.push_back(wait);
        co_await wait->async_wait(net::redirect_error(use, ec));
      }
      co_await net::async_write(socket, net::buffer(reply(end)), net::redirect_error(use, ec));
      {
        // Counts down whether or not the write succeeded, so a client that left does not stay in
        // flight.
        std::lock_guard lock(mutex);
        --inFlight;
      }
      if (ec || end == ReplyEnd::close || end == ReplyEnd::drop) break;
      if (end == ReplyEnd::cutOff) {
        // Whatever the client sends after a cut-off reply goes unanswered.
        std::array<char, 4096> ignored;
        while (!ec) co_await socket.async_read_some(net::buffer(ignored), net::redirect_error(use, ec));
        co_return;
      }
    }
    socket.shutdown(tcp::socket::shutdown_both, ec);
  }
};

CountingHttpServer::CountingHttpServer(std::string body) : impl_(std::make_unique<Impl>()) {
  impl_->body = std::move(body);
  impl_->server = std::make_unique<LoopbackServer>(
      [impl = impl_.get()](tcp::socket socket) { return impl->serve(std::move(socket)); });
}

CountingHttpServer::~CountingHttpServer() { impl_->server.reset(); }

std::string CountingHttpServer::url() const { return "http://127.0.0.1:" + std::to_string(impl_->server->port()); }

void CountingHttpServer::endNextReplies(std::vector<ReplyEnd> ends) {
  std::lock_guard lock(impl_->mutex);
  impl_->ends.assign(ends.begin(), ends.end());
}

void CountingHttpServer::holdReplies() { impl_->holding = true; }

void CountingHttpServer::releaseOne() {
  net::post(impl_->server->io(), [impl = impl_.get()] {
    if (impl->held.empty()) return;
    impl->held.front()->cancel();
    impl->held.pop_front();
  });
}

void CountingHttpServer::releaseAll() {
  // The flag is cleared before the post: a request that still saw it set has its timer in the
  // queue by the time the posted work runs, and a later one does not wait.
  impl_->holding = false;
  net::post(impl_->server->io(), [impl = impl_.get()] {
    for (auto& wait : impl->held) wait->cancel();
    impl->held.clear();
  });
}

int CountingHttpServer::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

int CountingHttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

int CountingHttpServer::inFlight() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->inFlight;
}

int CountingHttpServer::mostInFlight() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->mostInFlight;
}

}  // namespace vorn::testing
