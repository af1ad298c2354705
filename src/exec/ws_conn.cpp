/*
 * Carries bytes between one end of a socket pair and an open WebSocket with two coroutines on one
 * I/O thread, one for each direction. Any failure ends in teardown, which shuts both sides down so
 * that pending operations complete and both coroutines return. The first failure and the normal
 * end are kept under a mutex, because other threads ask for them. Public calls that act on the
 * running connection post their work to the I/O thread, and close waits for that thread to finish.
 */
#include "base/display.h"
#include "exec/ws_conn_impl.h"

#include <unistd.h>

#include <fmt/format.h>

namespace vorn::exec {

namespace {

using boost::system::error_code;

Error gatewayCloseError(const websocket::close_reason& reason) {
  std::string text = fmt::format("exec gateway closed the connection with code {}", reason.code);
  if (!reason.reason.empty()) text += ": " + text::visible(std::string_view(reason.reason.data(), reason.reason.size()));
  return Error(text);
}

// SSH side to gateway: every read from the pair becomes one binary message,
// sent as one frame (Beast would cut it into frames of its write buffer's
// size). When the SSH side closes its end, the WebSocket is closed with code
// 1000.
template <class Ws>
net::awaitable<void> pumpUp(WsConn::Impl& impl, Ws& ws) {
  // Beast sends text messages unless told otherwise, and SSH bytes need not be valid UTF-8.
  ws.binary(true);
  ws.auto_fragment(false);
  for (;;) {
    error_code ec;
    // The next read starts only after the send below completes, so the buffer is never overwritten
    // while in use and a slow gateway holds the SSH side back.
    std::size_t n = co_await impl.local.async_read_some(net::buffer(impl.up), net::redirect_error(net::use_awaitable, ec));
    if (ec == net::error::eof) break;
    if (ec) {
      impl.fail(ioError("read from the SSH side", ec));
      co_return;
    }
    co_await ws.async_write(net::buffer(impl.up.data(), n), net::redirect_error(net::use_awaitable, ec));
    if (ec) {
      impl.fail(ioError("send to exec gateway", ec));
      co_return;
    }
  }
  // End of file also comes from our own shutdown of the pair, in teardown or after the gateway's
  // close message; no closing handshake is due then.
  if (impl.stopping || impl.closedByGateway()) co_return;
  impl.closeLimit.expires_after(std::chrono::seconds(1));
  impl.closeLimit.async_wait([&impl](error_code ec) {
    // Cancelling the timer calls this back with an error, so only a real expiry tears down.
    if (!ec) impl.teardown();
  });
  error_code ignored;
  co_await ws.async_close(websocket::close_code::normal, net::redirect_error(net::use_awaitable, ignored));
  impl.teardown();
}

// Gateway to SSH side: message payloads are streamed as they are read.
template <class Ws>
net::awaitable<void> pumpDown(WsConn::Impl& impl, Ws& ws) {
  for (;;) {
    error_code ec;
    std::size_t n = co_await ws.async_read_some(net::buffer(impl.down), net::redirect_error(net::use_awaitable, ec));
    if (ec == websocket::error::closed) {
      auto code = ws.reason().code;
      if (code == websocket::close_code::normal || code == websocket::close_code::going_away) {
        // End of stream both ways: the SSH side reads end of file, and what
        // it still writes fails at once instead of filling the pair.
        impl.endNormally();
        impl.local.shutdown(net::socket_base::shutdown_both, ec);
      } else {
        impl.fail(gatewayCloseError(ws.reason()));
      }
      co_return;
    }
    // A text message, also one that Beast refuses because it is not UTF-8.
    if (ec == websocket::error::bad_frame_payload || (!ec && ws.got_text())) {
      impl.fail(Error("exec gateway sent a non-binary message"));
      co_return;
    }
    if (ec) {
      impl.fail(ioError("read from exec gateway", ec));
      co_return;
    }
    if (n == 0) continue;
    co_await net::async_write(impl.local, net::buffer(impl.down.data(), n), net::redirect_error(net::use_awaitable, ec));
    // Nothing is recorded here: pumpUp reads the same socket and starts the close when it meets
    // the end of file.
    if (ec) co_return;  // the SSH side is gone
  }
}

}  // namespace

Error ioError(std::string_view step, const error_code& ec) {
  return Error(fmt::format("{}: {}", step, text::visible(ec.message())));
}

WsConn::Impl::Impl() = default;

WsConn::Impl::~Impl() {
  // This only waits. Nothing here tells the I/O task to stop, so its work must already be ending,
  // as after teardown.
  if (thread.joinable()) thread.join();
  if (sshEnd >= 0) ::close(sshEnd);
}

tcp::socket& WsConn::Impl::network() {
  return std::visit(
      [](auto& stream) -> tcp::socket& {
        if constexpr (std::is_same_v<std::decay_t<decltype(stream)>, std::monostate>) {
          throw std::logic_error("WebSocket not set up");
        } else {
          return beast::get_lowest_layer(stream);
        }
      },
      ws);
}

void WsConn::Impl::fail(const Error& reason) {
  {
    std::lock_guard lock(mutex);
    // Must come before teardown, which sets stopping and lets the SSH side read end of file. A
    // send that fails after a normal close leaves failure() null but still tears down.
    if (!failed && !stopping && !ended) failed = reason.clone();
  }
  teardown();
}

void WsConn::Impl::endNormally() {
  std::lock_guard lock(mutex);
  ended = true;
}

bool WsConn::Impl::closedByGateway() const {
  std::lock_guard lock(mutex);
  return ended;
}

// May run several times: repeated cancels do nothing, and errors from closing or shutting down
// again are ignored.
void WsConn::Impl::teardown() {
  stopping = true;
  error_code ignored;
  deadline.cancel();
  closeLimit.cancel();
  resolver.cancel();
  if (!std::holds_alternative<std::monostate>(ws)) network().close(ignored);
  local.shutdown(net::socket_base::shutdown_both, ignored);
}

void WsConn::Impl::armDeadline(std::chrono::steady_clock::time_point when, Error reason) {
  // Setting a new expiry cancels the earlier wait, so the latest deadline and its reason replace
  // the previous ones.
  deadline.expires_at(when);
  deadline.async_wait([this, reason = std::move(reason)](error_code ec) {
    if (!ec) fail(reason);
  });
}

void WsConn::Impl::startPump() {
  auto start = [this](auto pump) {
    ++pumps;
    net::co_spawn(io, std::move(pump), [this](std::exception_ptr) {
      // The last coroutine to finish cancels the timers and closes the network, which leaves
      // io.run() without work and ends the thread.
      if (--pumps == 0) teardown();
    });
  };
  std::visit(
      [&](auto& stream) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(stream)>, std::monostate>) {
          start(pumpUp(*this, stream));
          start(pumpDown(*this, stream));
        }
      },
      ws);
}

WsConn::WsConn(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WsConn::~WsConn() { close(); }

int WsConn::takeSshEnd() { return std::exchange(impl_->sshEnd, -1); }

void WsConn::setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
  net::post(impl_->io, [impl = impl_.get(), deadline] {
    // A timer armed after teardown would keep io.run() going until it expired, and close() would
    // wait for it.
    if (impl->stopping) return;
    if (deadline) {
      impl->armDeadline(*deadline, Error("the exec gateway connection timed out"));
    } else {
      impl->deadline.cancel();
    }
  });
}

void WsConn::abort(const Error& reason) {
  net::post(impl_->io, [impl = impl_.get(), reason = reason.clone()] { impl->fail(*reason); });
}

void WsConn::close() {
  // The thread is no longer joinable after a first close(), so the destructor may follow an
  // explicit call.
  if (!impl_->thread.joinable()) return;
  if (impl_->sshEnd >= 0) {
    // Never handed to an SSH client: closing it lets the pump finish.
    ::close(impl_->sshEnd);
    impl_->sshEnd = -1;
  }
  net::post(impl_->io, [impl = impl_.get()] {
    if (impl->stopping) return;
    // Covers a pump that cannot finish by itself, for instance one stuck sending to a gateway that
    // takes no more data.
    impl->closeLimit.expires_after(std::chrono::seconds(1));
    impl->closeLimit.async_wait([impl](error_code ec) {
      if (!ec) impl->teardown();
    });
  });
  impl_->thread.join();
}

std::shared_ptr<const Error> WsConn::failure() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->failed;
}

bool WsConn::closedByGateway() const { return impl_->closedByGateway(); }

}  // namespace vorn::exec
