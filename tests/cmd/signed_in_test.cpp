#include "support/signed_in.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

#include "support/eventually.h"
#include "support/raw_http.h"

namespace vorn::testing {
namespace {

bool acceptsConnections(int port) {
  try {
    RawConnection probe(port);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

struct HandlerState {
  std::atomic<bool> started = false;
  std::atomic<bool> ended = false;
};

// A fixture whose member checks, as it goes, that the fake's handler has
// ended: the fake must have stopped before.
class SignedInTeardown : public SignedInCommandTest {
 protected:
  struct Watch {
    std::shared_ptr<HandlerState> state = std::make_shared<HandlerState>();
    ~Watch() { EXPECT_TRUE(state->ended) << "a member of the fixture went while a handler of the fake ran"; }
  } handler_;
};

TEST_F(SignedInTeardown, TheFakeStopsAndItsHandlersEndBeforeTheMembersGo) {
  // The handler runs on until the fake stops serving, which only the
  // fixture's teardown does.
  fake_.on("GET", "/slow").respond([state = handler_.state, port = fake_.port()](const RecordedRequest&) {
    state->started = true;
    eventually([port] { return !acceptsConnections(port); });
    state->ended = true;
    return Reply{.status = 200, .body = "{}"};
  });
  RawConnection client(fake_.port());
  ASSERT_TRUE(client.send(rawRequest("GET", "/slow", "")));
  ASSERT_TRUE(eventually([this] { return handler_.state->started.load(); }));
}

}  // namespace
}  // namespace vorn::testing
