/*
 * Checks that HTTP exchanges reuse connections through a shared KeptConnections pool and that a
 * connection which cannot serve again is not offered again. The tests run exchanges against a
 * counting server and compare its request and connection totals, while idle() shows how many
 * handles wait in the pool. A handle goes back when its lease or response is destroyed, so the
 * tests close a scope or join their threads before they look at idle().
 */
#include "http/kept_connections.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.h"
#include "http/http.h"
#include "support/cancel_when_blocked.h"
#include "support/counting_http_server.h"
#include "support/error_of.h"
#include "support/eventually.h"

namespace vorn::http {
namespace {

using testing::CountingHttpServer;
using testing::ReplyEnd;
using testing::requiredErrorOf;

constexpr const char* kBody = R"({"name":"acme"})";

TEST(KeptConnectionsTest, SequentialExchangesShareOneConnection) {
  struct Case {
    std::string name;
    bool pooled;
    int wantConnections;
  };
  constexpr int kExchanges = 20;
  std::vector<Case> cases = {
      {"through a pool", true, 1},
      {"without a pool", false, kExchanges},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingHttpServer server(kBody);
    Limits limits{testing::waitLimit};
    // Without a pool the pointer stays unset and the 20 exchanges cost 20 connections. With one,
    // the pool outlives each send and the 20 share a single connection.
    if (c.pooled) limits.connections = std::make_shared<KeptConnections>();
    for (int i = 0; i < kExchanges; ++i) {
      Reply reply = send(Context(), {"GET", server.url() + "/api/v1/orgs/me"}, limits);
      ASSERT_EQ(reply.status, 200);
      EXPECT_EQ(reply.body, kBody);
    }
    EXPECT_EQ(server.requests(), kExchanges);
    EXPECT_EQ(server.connections(), c.wantConnections);
  }
}

// After an exchange whose connection cannot serve another, the next one
// opens a new connection and gets its whole reply.
TEST(KeptConnectionsTest, AnExchangeEndedMidwayLeavesNoConnectionBehind) {
  struct Case {
    std::string name;
    ReplyEnd end;
    std::optional<std::chrono::milliseconds> timeout;
    // Ends the first exchange once its body has begun.
    std::function<void(Response&, Context&)> endFirst;
  };
  // The test has taken the first 4 bytes by the time endFirst runs, so only the part of kBody
  // after them is left to read.
  auto readRest = [](Response& response, Context&) { EXPECT_EQ(response.readAll(), std::string(kBody).substr(4)); };
  auto readToEnd = [](const std::string& error) {
    // Captures error by copy because the returned lambda runs after the argument is gone.
    return [error](Response& response, Context&) {
      EXPECT_EQ(requiredErrorOf([&] { response.readAll(); }), error);
    };
  };
  std::vector<Case> cases = {
      {"the server closed it", ReplyEnd::close, std::nullopt, readRest},
      {"the server dropped it", ReplyEnd::drop, std::nullopt, readRest},
      {"the reader closed it", ReplyEnd::cutOff, std::nullopt, [](Response& response, Context&) { response.close(); }},
      {"the time limit passed", ReplyEnd::cutOff, std::chrono::milliseconds(300), readToEnd("timed out after 300ms")},
      {"the context was cancelled", ReplyEnd::cutOff, std::nullopt,
       [](Response& response, Context& ctx) {
         // This case has no time limit, so the cancel is what ends the read. It must be armed
         // first because readAll() occupies this thread.
         testing::CancelWhenBlocked canceller(ctx);
         EXPECT_EQ(requiredErrorOf([&] { response.readAll(); }), "context canceled");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingHttpServer server(kBody);
    server.endNextReplies({c.end});
    auto connections = std::make_shared<KeptConnections>();
    Context ctx = Context().withCancel();
    {
      // The inner scope destroys the response before idle() is read, which gives its handle back.
      Response first = open(ctx, {"GET", server.url() + "/first"}, {c.timeout, connections});
      ASSERT_EQ(first.status(), 200);
      char start[4];
      ASSERT_EQ(first.read(start, sizeof start), sizeof start);
      c.endFirst(first, ctx);
    }
    // The handle itself comes back in each case; only its connection is lost, which the count of 2
    // below shows.
    EXPECT_EQ(connections->idle(), 1u);

    // A fresh Context is needed, as ctx is already cancelled in the last case.
    Reply second = send(Context(), {"GET", server.url() + "/second"}, {testing::waitLimit, connections});
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, kBody);
    EXPECT_EQ(server.requests(), 2);
    EXPECT_EQ(server.connections(), 2);
  }
}

TEST(KeptConnectionsTest, LeasesHeldAtOnceGetDistinctHandles) {
  auto connections = std::make_shared<KeptConnections>(2);
  std::set<CURLM*> first;
  {
    std::vector<LeasedMulti> held;
    for (int i = 0; i < 3; ++i) held.push_back(connections->lease());
    for (const LeasedMulti& lease : held) first.insert(lease.get());
    // A set drops duplicates, so three entries prove three different handles.
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(connections->idle(), 0u);
  }
  // Only as many as the bound wait for the next leases, which take them.
  EXPECT_EQ(connections->idle(), 2u);
  LeasedMulti again = connections->lease();
  EXPECT_TRUE(first.contains(again.get()));
  EXPECT_EQ(connections->idle(), 1u);
}

// No thread waits for another: a new handle is made only while all others
// are leased, so the threads never open more connections than there are of
// them.
TEST(KeptConnectionsTest, ThreadsSharingAPoolOpenNoMoreConnectionsThanThereAreThreads) {
  constexpr int kThreads = 4;
  constexpr int kExchangesEach = 25;
  CountingHttpServer server(kBody);
  auto connections = std::make_shared<KeptConnections>();
  // One slot per thread, sized up front, lets the threads write without a lock.
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it; the rest is captured by reference and
    // outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      failures[t] = testing::errorOf([&] {
        for (int i = 0; i < kExchangesEach; ++i) {
          Reply reply = send(Context(), {"GET", server.url() + "/check"}, {testing::waitLimit, connections});
          if (reply.body != kBody) throw Error("unexpected body " + reply.body);
        }
      });
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  EXPECT_EQ(server.requests(), kThreads * kExchangesEach);
  // An upper bound, not an exact count: threads that happen to run one after another can share a
  // handle, so fewer than 4 connections may be opened.
  EXPECT_LE(server.connections(), kThreads);
  EXPECT_LE(connections->idle(), static_cast<size_t>(kThreads));
}

}  // namespace
}  // namespace vorn::http
