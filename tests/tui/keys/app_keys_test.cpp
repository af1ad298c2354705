/*
 * Checks the keys of the app screen one by one: console, metric range, replica, scaling, address
 * and auto refresh. Each press goes through key, which changes the model in place and may return a
 * command with the remaining work. Most checks therefore read the model, and the metrics test also
 * runs the command to see what is asked of the API.
 */
#include "tui/keys/app_keys.h"

#include <gtest/gtest.h>

#include "tui/keys/dispatch.h"
#include "tui/model_fixture.h"

namespace vorn::tui {
namespace {

using testing::appScreen;
using testing::FakeAPI;
using testing::leaves;
using testing::press;
using testing::runTask;

TEST(AppKeys, ConsoleAsksOnlyWhenAccessIsOff) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  key(m, press("c"));
  EXPECT_EQ(m.confirm, Question::none);  // no console launcher, no question

  m.opt.console = [](const std::string&, const std::string&, const std::string&) { return ChildProcess{}; };
  // A sandbox gets no console question even with a launcher set.
  m.app.kind = "sandbox";
  key(m, press("c"));
  EXPECT_EQ(m.confirm, Question::none);

  m.app.kind = "service";
  m.notice = "old";
  key(m, press("c"));
  EXPECT_EQ(m.confirm, Question::console);
  // Asking clears the old notice.
  EXPECT_EQ(m.notice, "");
}

TEST(AppKeys, MetricRangeCyclesAndShowsTheMetrics) {
  auto api = std::make_shared<FakeAPI>();
  Model m = appScreen(api);
  // Starts on another tab, to show that m also moves to the metrics at index 2.
  m.tab = 3;
  std::vector<std::string> seen;
  Cmd last;
  for (int i = 0; i < 5; ++i) {
    last = key(m, press("m"));
    seen.push_back(m.metricRange);
  }
  // The range starts at 1h, so five presses go once round and end where they began.
  EXPECT_EQ(seen, (std::vector<std::string>{"6h", "24h", "7d", "30d", "1h"}));
  EXPECT_EQ(m.tab, 2);
  // Only the last press's command is run, so the call seen carries the final range, 1h.
  runTask(last);
  EXPECT_EQ(api->calls().back(), "getDeploymentMetrics p1 web 1h");
}

TEST(AppKeys, ReplicaCycleWalksTheReplicasSeenInTheLogs) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  key(m, press("p"));
  EXPECT_EQ(m.notice, "All replicas");
  // Replicas are taken from the loaded lines in order of first appearance; the empty name and the
  // repeat are skipped, which leaves two stops before "All replicas".
  m.log.lines = {client::LogLine{.alloc = "aaaaaaaa-1111"}, client::LogLine{.alloc = ""},
                 client::LogLine{.alloc = "bbb"}, client::LogLine{.alloc = "aaaaaaaa-1111"}};
  std::vector<std::string> notices;
  for (int i = 0; i < 3; ++i) {
    key(m, press("p"));
    notices.push_back(m.notice);
  }
  // The notice shows at most the first eight characters of a replica's name.
  EXPECT_EQ(notices, (std::vector<std::string>{"Replica aaaaaaaa", "Replica bbb", "All replicas"}));
  // A chosen replica that no line mentions any more leads back to all replicas.
  m.log.replica = "gone";
  EXPECT_EQ(nextReplica(m), "");
}

TEST(AppKeys, ScalingLineCarriesTheCurrentSize) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  key(m, press("u"));
  EXPECT_TRUE(m.pal.editing);
  // The line opens in the editor filled with the app's present values and is not run, so the user
  // changes only the numbers. The trailing space lets more flags be typed directly.
  EXPECT_EQ(m.pal.line, "deployments update web --project shop --cpu 2 --memory 1024 ");
}

TEST(AppKeys, OpeningTheAddress) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  std::vector<std::string> opened;
  // Stands in for the browser and records what it is given.
  m.opt.open = [&](const std::string& url) { opened.push_back(url); };
  key(m, press("o"));
  ASSERT_NE(m.err, nullptr);
  EXPECT_EQ(m.err->message(), "this app has no public address");

  m.app.hostname = "web.example";
  key(m, press("o"));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://web.example"}));
  EXPECT_EQ(m.notice, "Opened https://web.example");
  // A successful opening clears the error left by the press before it.
  EXPECT_EQ(m.err, nullptr);

  // An exception from the opener must end as an error in the model, not escape from key.
  m.opt.open = [](const std::string&) { throw Error("no opener"); };
  key(m, press("o"));
  ASSERT_NE(m.err, nullptr);
  EXPECT_EQ(m.err->message(), "no opener");
}

TEST(AppKeys, AutoRefreshToggles) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  key(m, press("a"));
  // Auto refresh is on at the start, so the first press turns it off.
  EXPECT_FALSE(m.autoRefresh);
  EXPECT_EQ(m.notice, "Auto refresh off");
  key(m, press("a"));
  EXPECT_TRUE(m.autoRefresh);
  EXPECT_EQ(m.notice, "Auto refresh on");
}

}  // namespace
}  // namespace vorn::tui
