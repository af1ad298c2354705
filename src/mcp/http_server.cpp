#include <utility>  // before Asio, whose awaitable needs std::exchange

#include "mcp/http_server.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <boost/asio.hpp>
#include <fmt/format.h>

#include "base/context_watch.h"
#include "base/error.h"
#include "base/logger.h"
#include "base/text.h"
#include "mcp/call_threads.h"
#include "mcp/connection_choice.h"
#include "mcp/hang_up_watcher.h"
#include "mcp/heap_release.h"
#include "mcp/http_connection.h"
#include "mcp/listen_address.h"
#include "mcp/room_wait.h"

namespace vorn::mcp {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

namespace {

constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

unsigned ioThreadCount() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

// One event loop per I/O thread, each connection on one of them: what a
// connection does never has to wake another thread.
std::vector<std::unique_ptr<net::io_context>> eventLoops() {
  std::vector<std::unique_ptr<net::io_context>> loops;
  for (unsigned i = 0; i < ioThreadCount(); ++i) loops.push_back(std::make_unique<net::io_context>(1));
  return loops;
}

// One watcher of waiting connections for each loop.
std::vector<std::unique_ptr<HangUpWatcher>> hangUpWatchers(const std::vector<std::unique_ptr<net::io_context>>& loops) {
  std::vector<std::unique_ptr<HangUpWatcher>> watchers;
  for (const auto& loop : loops) watchers.push_back(std::make_unique<HangUpWatcher>(loop->get_executor()));
  return watchers;
}

}  // namespace

struct HttpServer::Impl {
  Impl(HTTPHandler handler, HttpTimeouts timeouts, std::shared_ptr<RoomBudget> requestMemory,
       std::shared_ptr<RoomBudget> connectionSlots, PolicyClock policyClock)
      : handler(std::move(handler)), timeouts(timeouts), requestMemory(std::move(requestMemory)),
        connectionSlots(std::move(connectionSlots)), policyClock(std::move(policyClock)) {}

  net::awaitable<void> acceptLoop();
  // A slot for a connection just accepted: while the server holds all the
  // connections it may, it waits, accepting no other, and closes one of
  // them to free a slot where it can; none when the server stops first.
  net::awaitable<RoomBudget::Room> slotForConnection();
  // Closes the connection that costs others least to lose, unless one is
  // closing for a slot already or each has a request in flight; on the
  // listener's loop.
  void closeOneForSlot();
  void wakeListener();
  // Serves the connection, which holds its slot until it ends; `watcher` is
  // of its loop.
  net::awaitable<void> session(tcp::socket socket, RoomBudget::Room slot, HangUpWatcher& watcher,
                               HttpConnection::Clock::time_point accepted);
  void acceptFailed(const error_code& ec);
  // Stops taking connections, closes those that wait for a request and
  // waits at most the shutdown span (or until hurried) for the others to end.
  void shutDown();
  // Closes the connections that did not end in time, once no loop runs,
  // their calls still running or not.
  void closeLeftovers();

  HTTPHandler handler;
  HttpTimeouts timeouts;
  // Outlives the loops: connections that a loop still holds when it goes
  // give their room back.
  std::shared_ptr<RoomBudget> requestMemory;
  std::shared_ptr<RoomBudget> connectionSlots;  // one unit for each connection held
  PolicyClock policyClock;
  std::vector<std::unique_ptr<net::io_context>> loops = eventLoops();
  // Go before their loops.
  std::vector<std::unique_ptr<HangUpWatcher>> watchers = hangUpWatchers(loops);
  net::io_context& io = *loops.front();  // the listener's
  tcp::acceptor acceptor{io};
  // Cancelled on the listener's loop when a slot is given or a connection
  // may be closed for one, so that a wait begun after the turn was looked at
  // cannot miss it.
  net::steady_timer slotWake{io};
  // Set before the listener looks for a connection to close, so that one
  // going idle after the look wakes it.
  std::atomic<bool> slotWanted{false};
  size_t nextLoop = 0;
  CallThreads calls{kMaxToolCalls};
  Context requests;  // every request's context derives from it
  BearerChecks bearers{handler.bearerCheck(),
                       [this](auto check) { return bearerCheckThreads.tryStart(std::move(check)); }, requests,
                       policyClock,
                       {.checkTimeout = timeouts.check,
                        .leastTimeLeft = timeouts.check / 10,
                        .mostRunning = kMaxBearerChecks}};
  // Joined before the checks they run go. The checks count their threads:
  // a count here too would refuse a check while the threads of checks that
  // ended were still ending.
  CallThreads bearerCheckThreads{CallThreads::kNoLimit};
  ProjectOwners owners{handler.orgOfProjects(),
                       [this](auto lookUp) { return ownerLookupThreads.tryStart(std::move(lookUp)); }, requests,
                       policyClock, {.timeout = timeouts.check}};
  // Joined before the owners go.
  CallThreads ownerLookupThreads{kMaxOwnerLookups};
  std::atomic<bool> stopping{false};
  std::function<void()> wentIdle = [this] {
    if (slotWanted) wakeListener();
  };
  ConnectionServices services{handler, timeouts, calls, bearers, owners, *requestMemory, requests, stopping,
                              wentIdle};

  std::mutex mutex;
  std::condition_variable changed;
  std::map<uint64_t, std::shared_ptr<HttpConnection>> connections;
  uint64_t nextConnection = 0;
  std::optional<uint64_t> closingForSlot;
  std::optional<std::string> listenerFailure;
  bool contextEnded = false;
  bool hurried = false;  // the shutdown span ends now
};

net::awaitable<void> HttpServer::Impl::acceptLoop() {
  for (;;) {
    error_code ec;
    size_t which = nextLoop++ % loops.size();
    tcp::socket socket = co_await acceptor.async_accept(*loops[which], net::redirect_error(net::use_awaitable, ec));
    // A stop closes the acceptor, maybe while an accept it completed waits
    // to resume here: the next accept would fail as if the listener had.
    if (ec == net::error::operation_aborted || stopping) co_return;
    if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space || ec == net::error::no_memory) {
      // Out of descriptors or memory for now: try again a little later.
      net::steady_timer pause(io, kAcceptRetry);
      co_await pause.async_wait(net::redirect_error(net::use_awaitable, ec));
      continue;
    }
    if (ec) {
      acceptFailed(ec);
      co_return;
    }
    // Room is made for a newcomer that is here, never ahead of one.
    RoomBudget::Room slot = co_await slotForConnection();
    if (!slot) co_return;
    auto executor = socket.get_executor();
    net::co_spawn(executor,
                  session(std::move(socket), std::move(slot), *watchers[which], HttpConnection::Clock::now()),
                  net::detached);
  }
}

net::awaitable<RoomBudget::Room> HttpServer::Impl::slotForConnection() {
  RoomBudget::Room slot = co_await awaitRoom(*connectionSlots, 1, slotWake, [this] { wakeListener(); },
                                             net::steady_timer::time_point::max(), [this] {
                                               if (stopping) return false;
                                               closeOneForSlot();
                                               return true;
                                             });
  slotWanted = false;
  co_return slot;
}

void HttpServer::Impl::closeOneForSlot() {
  slotWanted = true;
  std::lock_guard lock(mutex);
  if (closingForSlot) return;
  std::vector<uint64_t> ids;
  std::vector<ConnectionStanding> standings;
  for (const auto& [id, connection] : connections) {
    ids.push_back(id);
    standings.push_back(connection->standing());
  }
  auto chosen = connectionToClose(standings, policyClock(), kSettleSpan);
  if (!chosen) return;
  uint64_t id = ids[*chosen];
  closingForSlot = id;
  net::post(connections.at(id)->executor(), [this, id, connection = connections.at(id)] {
    // Once it has closed, its end gives its slot back.
    if (connection->closeUnlessInFlight()) return;
    // A whole request came in meanwhile: another is to be chosen.
    {
      std::lock_guard lock(mutex);
      if (closingForSlot == id) closingForSlot.reset();
    }
    wakeListener();
  });
}

void HttpServer::Impl::wakeListener() {
  net::post(io, [this] { slotWake.cancel(); });
}

void HttpServer::Impl::acceptFailed(const error_code& ec) {
  std::lock_guard lock(mutex);
  listenerFailure = "accept: " + ec.message();
  changed.notify_all();
}

net::awaitable<void> HttpServer::Impl::session(tcp::socket socket, RoomBudget::Room slot, HangUpWatcher& watcher,
                                               HttpConnection::Clock::time_point accepted) {
  auto connection = std::make_shared<HttpConnection>(std::move(socket), services, watcher, accepted);
  uint64_t id = 0;
  {
    std::lock_guard lock(mutex);
    id = nextConnection++;
    connections.emplace(id, connection);
  }
  try {
    if (!stopping) co_await connection->serve();
  } catch (...) {
    // Whatever failed in handling a connection ends that connection alone.
    logging::recordCurrentError("serve a connection");
  }
  connection->close();
  {
    std::lock_guard lock(mutex);
    connections.erase(id);
    if (closingForSlot == id) closingForSlot.reset();
    changed.notify_all();
  }
  // Given back once it is no longer in the list, so that the listener it
  // wakes looks at the list without it.
  slot = {};
}

void HttpServer::Impl::shutDown() {
  stopping = true;
  net::post(io, [this] {
    error_code ignored;
    acceptor.close(ignored);
    slotWake.cancel();
  });
  std::unique_lock lock(mutex);
  for (const auto& [id, connection] : connections) {
    net::post(connection->executor(), [connection] { connection->stopServing(); });
  }
  changed.wait_for(lock, timeouts.shutdown, [&] { return connections.empty() || hurried; });
}

void HttpServer::Impl::closeLeftovers() {
  std::lock_guard lock(mutex);
  for (const auto& [id, connection] : connections) connection->close();
}

HttpServer::HttpServer(HTTPHandler handler, HttpTimeouts timeouts, std::shared_ptr<RoomBudget> requestMemory,
                       std::shared_ptr<RoomBudget> connectionSlots, PolicyClock policyClock)
    : impl_(std::make_unique<Impl>(std::move(handler), timeouts, std::move(requestMemory), std::move(connectionSlots),
                                   std::move(policyClock))) {
  mapLargeBlocksApart();
}

HttpServer::~HttpServer() = default;

void HttpServer::listen(std::string_view address) {
  ListenAddress where = parseListenAddress(address);
  error_code ec;
  tcp::resolver resolver(impl_->io);
  // No host: every address, IPv6 and IPv4 on one socket where the system can.
  std::vector<std::string> hosts =
      where.host.empty() ? std::vector<std::string>{"::", "0.0.0.0"} : std::vector{where.host};
  for (const std::string& candidate : hosts) {
    auto endpoints = resolver.resolve(candidate, std::to_string(where.port),
                                      tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec) continue;
    for (const auto& entry : endpoints) {
      tcp::acceptor& acceptor = impl_->acceptor;
      tcp::endpoint endpoint = entry.endpoint();
      acceptor.close(ec);
      if (acceptor.open(endpoint.protocol(), ec)) continue;
      acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
      if (endpoint.address().is_v6() && endpoint.address().is_unspecified()) {
        acceptor.set_option(net::ip::v6_only(false), ec);
      }
      if (acceptor.bind(endpoint, ec) || acceptor.listen(net::socket_base::max_listen_connections, ec)) continue;
      return;
    }
  }
  throw Error(fmt::format("listen on {}: {}", text::quoted(address), ec.message()));
}

int HttpServer::port() const { return impl_->acceptor.local_endpoint().port(); }

void HttpServer::serve(const Context& ctx, const Context& hurry) {
  Impl& impl = *impl_;
  ContextWatch hurryWatch(hurry, [&impl] {
    std::lock_guard lock(impl.mutex);
    impl.hurried = true;
    impl.changed.notify_all();
  });
  net::co_spawn(impl.io, impl.acceptLoop(), net::detached);
  std::vector<net::executor_work_guard<net::io_context::executor_type>> work;
  std::vector<std::thread> threads;
  for (auto& loop : impl.loops) {
    work.push_back(net::make_work_guard(*loop));
    threads.emplace_back([&loop = *loop] { loop.run(); });
  }

  {
    ContextWatch watch(ctx, [&impl] {
      std::lock_guard lock(impl.mutex);
      impl.contextEnded = true;
      impl.changed.notify_all();
    });
    std::unique_lock lock(impl.mutex);
    impl.changed.wait(lock, [&] { return impl.contextEnded || impl.listenerFailure.has_value(); });
  }

  impl.shutDown();
  // What is still open now is cut off. The loops stop first: while they ran,
  // bodies still being read, or given room as others ended, would start calls
  // and checks that the joins below would wait for in turn. A call or check
  // posts its end to a loop and never waits for one.
  work.clear();
  for (auto& loop : impl.loops) loop->stop();
  for (auto& thread : threads) thread.join();
  impl.closeLeftovers();
  impl.requests.cancel();
  impl.calls.join();
  impl.bearerCheckThreads.join();
  impl.ownerLookupThreads.join();
  if (impl.listenerFailure) throw Error(*impl.listenerFailure);
}

}  // namespace vorn::mcp
