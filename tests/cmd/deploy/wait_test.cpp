/*
 * Runs waitHealthy against a fake platform that scripts the status replies and a fake clock that
 * moves one pause at a time. The wait sleeps, polls the status, and ends on a ready, dead or
 * reverted deployment, on the timeout or on cancellation. Tests compare the printed progress, the
 * error text and the number of polls.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "auth/token.h"
#include "base/error.h"
#include "client/client.h"
#include "cmd/deploy/shop_status.h"
#include "cmd/deploy/wait.h"
#include "support/fake_platform.h"

namespace vorn::cmd {
namespace {

using testing::FakePlatform;

constexpr const char* kStarting = R"({"nomad_status": "pending", "healthy": false})";
constexpr const char* kDead = R"({"nomad_status": "dead", "healthy": false})";
// Running and healthy just like kReady, but d1 serves instead of the created d2 and the rollout
// has settled, so this counts as a failure.
constexpr const char* kReverted =
    R"({"nomad_status": "running", "healthy": true, "serving_deployment_id": "d1", "rollout_settled": true})";

// A clock that only moves when the wait sleeps, so minutes pass at once.
struct FakeTime {
  Context::Clock::time_point now{};
  int sleeps = 0;

  // Both callbacks hold a pointer to this object, so it must outlive the wait that uses them.
  WaitPacing pacing() {
    return {.now = [this] { return now; },
            .sleep = [this](const Context& ctx, Context::Clock::duration duration) {
              ++sleeps;
              // The timeout is measured on this clock; if it stood still, a deployment that never
              // gets ready would be polled without end.
              now += duration;
              // False tells the wait that its context has ended.
              return !ctx.done();
            }};
  }
};

class HealthWait : public ::testing::Test {
 protected:
  HealthWait() {
    deps_.client = std::make_shared<client::Client>(fake_.url(), "auth.invalid", "1", auth::bearerToken("t"));
    config_.app.name = "shop";
    config_.deploy.port = 8080;
    config_.deploy.healthPath = "/health";
  }

  // Runs the wait; the error's text, empty on success.
  std::string wait(const Context& ctx = Context()) {
    try {
      waitHealthy(ctx, deps_, out_, {.id = "p1", .name = "shop"}, config_, created_, time_.pacing());
      return "";
    } catch (const Error& e) {
      return e.message();
    }
  }

  FakePlatform fake_;
  session::Deps deps_;
  projectfile::VornConfig config_;
  client::DeploymentCreated created_{.id = "d2", .hostname = "shop.vorn.example"};
  std::ostringstream out_;
  FakeTime time_;
};

TEST_F(HealthWait, ReadyAfterSomePollsWithADotEveryFifth) {
  auto& route = fake_.on("GET", kStatusPath);
  // Eleven pending replies, one failure and one ready reply make 13 polls. The 500 at poll 12 does
  // not end the wait.
  for (int i = 0; i < 11; ++i) route.reply(200, kStarting);
  route.reply(500, R"({"error": "status unavailable"})").reply(200, kReady);

  EXPECT_EQ(wait(), "");
  // Dots after polls 5 and 10, one for the failed poll 12, then ready at 13.
  EXPECT_EQ(out_.str(), "... ready!\nURL: https://shop.vorn.example\n");
  EXPECT_EQ(route.hits(), 13);
  EXPECT_EQ(time_.sleeps, 13) << "one second before every poll";
}

TEST_F(HealthWait, ReadyWithoutHostnamePrintsNoURL) {
  created_.hostname = "";
  fake_.on("GET", kStatusPath).reply(200, kReady);
  EXPECT_EQ(wait(), "");
  EXPECT_EQ(out_.str(), " ready!\n");
}

TEST_F(HealthWait, DeadAndRevertedEndTheWaitAtOnce) {
  struct Case {
    const char* reply;
    std::string error;
  } cases[] = {
      {kDead, "deployment failed: app crashed on startup; check logs with: vornctl logs shop --project shop"},
      {kReverted,
       "deployment failed: the new version never became healthy, so the platform went back to the previous one, "
       "which still serves. Look at the new version's output with: vornctl logs shop --project shop, and its "
       "history with: vornctl deployments events shop --project shop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // A platform for each case keeps the scripted replies and the request count apart, and the
    // client must be pointed at its URL.
    FakePlatform fake;
    deps_.client = std::make_shared<client::Client>(fake.url(), "auth.invalid", "1", auth::bearerToken("t"));
    fake.on("GET", kStatusPath).reply(200, kStarting).reply(200, c.reply);
    out_.str("");
    EXPECT_EQ(wait(), c.error);
    // Two polls are too few for a dot, so only the line break that precedes the error is printed.
    EXPECT_EQ(out_.str(), "\n");
    EXPECT_EQ(fake.requests("GET", kStatusPath).size(), 2u);
  }
}

TEST_F(HealthWait, TimesOutAfterFiveMinutesWithAHintForAppsAndWorkers) {
  // The single scripted reply answers every poll of this test.
  fake_.on("GET", kStatusPath).reply(200, kStarting);
  EXPECT_EQ(wait(),
            "timed out after 5m0s waiting for deployment to become healthy. Usually the app listens on another port "
            "than 8080 ([deploy] port) or does not answer /health with a 2xx ([deploy] health_path). Look at the "
            "app's output with: vornctl logs shop --project shop");
  // Five minutes at one second a pause give 300 sleeps, and a dot every fifth poll gives 60 dots.
  EXPECT_EQ(time_.sleeps, 300);
  EXPECT_EQ(out_.str(), std::string(60, '.') + "\n");

  // A worker gets a text without the port and health path hints.
  config_.deploy.worker = true;
  time_ = {};
  EXPECT_EQ(wait(),
            "timed out after 5m0s waiting for the worker to start. Look at its output with: vornctl logs shop "
            "--project shop");
}

TEST_F(HealthWait, AnEndedContextStopsTheWait) {
  auto ctx = Context().withCancel();
  // The handler keeps a copy, which shares the cancellation: the wait may
  // return while the handler still runs, and ctx goes with the test body.
  fake_.on("GET", kStatusPath).respond([ctx](const testing::RecordedRequest&) {
    ctx.cancel();
    // Still pending, so if this reply does arrive it cannot end the wait; the next sleep then sees
    // the ended context.
    return testing::Reply{.status = 200, .body = kStarting};
  });
  EXPECT_EQ(wait(ctx), "context canceled");
  // The poll it cut short may fail with it or still bring its reply.
  EXPECT_EQ(fake_.requests().size(), 1u) << "no poll after the cancellation";
}

}  // namespace
}  // namespace vorn::cmd
