/*
 * Feeds messages to the view's update step and checks the model and the command that come back. No
 * runner takes part: a command stays idle until a test runs its task by hand and passes the reply
 * to a later update. Making a reply and taking it in are thus separate steps, and the tests about
 * late or dropped replies depend on their order. The fake API reads its reply fields when a task
 * runs, not when its loader is called, so a field has to be set before the runTask that should see
 * it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tui/draw/status_line.h"
#include "tui/keys/app_console.h"
#include "tui/keys/search.h"
#include "tui/loop/update.h"
#include "tui/model_fixture.h"
#include "tui/state/load_book.h"
#include "tui/state/loads.h"
#include "tui/terminal/cells.h"

namespace vorn::tui {
namespace {

using testing::apply;
using testing::appScreen;
using testing::FakeAPI;
using testing::leaves;
using testing::loadWith;
using testing::presses;
using testing::runTask;
using testing::startModel;

struct Counted {
  int timers = 0;
  int tasks = 0;
};

// Counts over the flattened command, so nesting of batches makes no difference. A leaf that is
// neither a timer nor a task, such as a RunWithTerminal, adds to neither number, and an empty
// command gives 0 and 0.
Counted count(const Cmd& cmd) {
  Counted c;
  for (const Cmd* leaf : leaves(cmd)) {
    if (leaf->as<Timer>() != nullptr) ++c.timers;
    if (leaf->as<Task>() != nullptr) ++c.tasks;
  }
  return c;
}

// The command from init is only counted and none of its tasks is run, so the model is checked as
// it stands before any reply.
TEST(Init, LoadsHeaderAndProjectsAndStartsTheTimer) {
  auto api = std::make_shared<FakeAPI>();
  Model m = startModel(api);
  Counted c = count(init(m));
  EXPECT_EQ(c.tasks, 2);
  EXPECT_EQ(c.timers, 1);
  EXPECT_TRUE(m.loading);
  EXPECT_EQ(m.opt.refresh, std::chrono::seconds(5));
  EXPECT_EQ(m.metricRange, "1h");
}

// The tick being handled counts itself: with ticksBefore 2 it is the third and reloads on the
// projects and apps screens, with 3 it is the fourth and does not. The rows from "auto refresh
// off" on keep the app screen, where a tick would otherwise reload, so their 0 comes from the one
// field they change.
TEST(RefreshRule, ReloadsWhenIdleOnEveryTickOfTheAppScreenAndEveryThirdElsewhere) {
  struct Case {
    const char* name;
    std::function<void(Model&)> setUp;
    int ticksBefore;
    int reloads;
  };
  // The inner lambda holds the screen by value, because it runs in the loop below, long after the
  // call that made it has returned.
  const auto onScreen = [](Screen s) { return [s](Model& m) { m.screen = s; }; };
  const std::vector<Case> cases{
      {"app screen, first tick", onScreen(Screen::app), 0, 1},
      {"projects, first tick", onScreen(Screen::projects), 0, 0},
      {"projects, third tick reloads header and projects", onScreen(Screen::projects), 2, 2},
      {"apps, third tick", onScreen(Screen::apps), 2, 1},
      {"apps, fourth tick", onScreen(Screen::apps), 3, 0},
      {"auto refresh off", [](Model& m) { m.autoRefresh = false; }, 2, 0},
      {"a load the user asked for", [](Model& m) { m.loading = true; }, 2, 0},
      {"a question waits", [](Model& m) { m.confirm = Question::run; }, 2, 0},
      {"palette open", [](Model& m) { m.pal.open = true; }, 2, 0},
      {"filter prompt", [](Model& m) { m.filtering = true; }, 2, 0},
      {"search prompt", [](Model& m) { m.log.searching = true; }, 2, 0},
      {"organisation picker", [](Model& m) { m.orgs.open = true; }, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = appScreen(std::make_shared<FakeAPI>());
    c.setUp(m);
    m.ticks = c.ticksBefore;
    // Read before the model is moved into update. It is true for the row with a load the user
    // asked for and must stay so there.
    const bool loadingBefore = m.loading;
    Step step = update(std::move(m), TickMsg{});
    Counted n = count(step.cmd);
    // A tick that reloads nothing must still give the next timer, or the refresh would end at the
    // first prompt or question.
    EXPECT_EQ(n.timers, 1);
    EXPECT_EQ(n.tasks, c.reloads);
    EXPECT_EQ(step.model.ticks, c.ticksBefore + 1);
    EXPECT_EQ(step.model.loading, loadingBefore);  // the timer shows no loading sign
  }
}

// The first tick's task is left unrun, so its load is still out when the second tick comes, and
// that tick gives only a timer. The third step takes the reply in first and then ticks; as apply
// keeps the last message's command, `third` is what the tick gave.
TEST(RefreshRule, SkipsAReloadWhileOneOfItsKindIsOut) {
  auto api = std::make_shared<FakeAPI>();
  Model m = appScreen(api);
  Cmd first;
  m = apply(std::move(m), {TickMsg{}}, &first);
  ASSERT_EQ(count(first).tasks, 1);

  Cmd second;
  m = apply(std::move(m), {TickMsg{}}, &second);
  EXPECT_EQ(count(second).tasks, 0);
  EXPECT_EQ(count(second).timers, 1);

  Cmd third;
  m = apply(std::move(m), {runTask(first), TickMsg{}}, &third);
  EXPECT_EQ(count(third).tasks, 1);
}

// Both commands are made for app "web", one scripted to fail and one to succeed, and both replies
// come when "api" is shown. Neither the error nor the restart's notice may appear there.
TEST(Replies, ThoseForWhatIsNoLongerShownAreDropped) {
  auto api = std::make_shared<FakeAPI>();
  api->failing = {"getDeploymentStatus"};
  Model m = appScreen(api);
  Cmd load = loadApp(m);
  Cmd restartLoad = restart(m);
  // The user moves to another app before the replies come.
  m.app = client::Deployment{.appName = "api"};
  // Set by hand after the loaders have run, so that the checks below can only see what the two
  // replies change.
  m.loading = true;
  m.err.reset();
  Cmd after;
  m = apply(std::move(m), {runTask(load), runTask(restartLoad)}, &after);
  EXPECT_EQ(m.err, nullptr);
  EXPECT_TRUE(after.empty());
  EXPECT_EQ(m.notice, "");
  EXPECT_FALSE(m.loading) << "no reply is left to end it";

  Model projects = startModel(api);
  Cmd stale = loadApps(projects);  // started on the projects screen
  projects.screen = Screen::apps;
  projects = apply(std::move(projects), {runTask(stale)});
  EXPECT_TRUE(projects.apps.empty());
}

// Shop opened and left, blog opened: shop's late list is dropped and blog
// stays loading, showing no empty-list text, until its own list comes.
TEST(Replies, ADroppedReplyLeavesTheWaitForThePendingOne) {
  // The two lists hold different apps, "web" and "ghost", which shows whose reply was taken in.
  // Each is set just before its runTask, since the fake gives what the field holds at that moment.
  auto api = std::make_shared<FakeAPI>();
  Model m = startModel(api);
  m.projects = {client::Project{.id = "p1", .name = "shop"}, client::Project{.id = "p2", .name = "blog"}};
  m.loading = false;
  Cmd shopApps;
  m = apply(std::move(m), {testing::press("enter")}, &shopApps);
  Cmd blogApps;
  // Back to the list, down from shop to blog, and open it. Only the command of the final enter is
  // kept, which is blog's load.
  m = apply(std::move(m), {testing::press("esc"), testing::press("down"), testing::press("enter")}, &blogApps);
  ASSERT_EQ(m.project.name, "blog");

  api->deployments = {client::Deployment{.appName = "web"}};
  m = apply(std::move(m), {runTask(shopApps)});
  EXPECT_TRUE(m.loading);
  EXPECT_TRUE(m.apps.empty());

  api->deployments = {client::Deployment{.appName = "ghost"}};
  m = apply(std::move(m), {runTask(blogApps)});
  EXPECT_FALSE(m.loading);
  ASSERT_EQ(m.apps.size(), 1u);
  EXPECT_EQ(m.apps[0].appName, "ghost");
}

// A task that threw without a failure of its own: its error shows, and the
// wait for a load still out goes on.
TEST(Replies, AnErrorOfNoLoadLeavesTheLoadsAlone) {
  Model m = startModel(std::make_shared<FakeAPI>());
  Cmd projects = loadProjects(m);
  // This error carries no origin, so it can't be matched to a load and must not end the wait. The
  // projects reply, taken in afterwards, does.
  m = apply(std::move(m), {ErrMsg{.err = std::make_shared<Error>("bad state")}});
  ASSERT_NE(m.err, nullptr);
  EXPECT_EQ(m.err->message(), "bad state");
  EXPECT_TRUE(m.loading);
  m = apply(std::move(m), {runTask(projects)});
  EXPECT_FALSE(m.loading);
}

// The origin is taken while "web" is shown. If the reply were applied to whatever app is current,
// it would mark "other" as enabled, though access was asked for "web".
TEST(Replies, ConsoleAccessForAnAppNoLongerShownOpensNothing) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  Origin origin = startLoad(m, Load::execOn);
  m.app = client::Deployment{.appName = "other"};
  m = apply(std::move(m), {ExecOnMsg{origin}});
  EXPECT_FALSE(m.app.execEnabled);
}

// The replies are made in the reverse order of their loads: the newer one while the list holds p9,
// the older one after it has been emptied. Had the older reply been taken in, the model would end
// with no projects.
TEST(Replies, AnOlderReplyAfterANewerOneIsDropped) {
  auto api = std::make_shared<FakeAPI>();
  Model m = startModel(api);
  Cmd older = loadProjects(m);
  api->projects = {client::Project{.id = "p9", .name = "new"}};
  Cmd newer = loadProjects(m);
  Msg newerReply = runTask(newer);
  api->projects = {};
  m = apply(std::move(m), {std::move(newerReply), runTask(older)});
  ASSERT_EQ(m.projects.size(), 1u);
  EXPECT_EQ(m.projects[0].name, "new");
}

TEST(Replies, ASwitchOfOrganisationDropsRepliesForTheOldOne) {
  auto api = std::make_shared<FakeAPI>();
  api->projects = {client::Project{.id = "old"}};
  Model m = appScreen(api);
  m.log.follow = std::make_shared<Follower>(Context().withCancel());
  // A second owner, so that the follower's context can still be read after the model has let go of
  // its own pointer.
  std::shared_ptr<Follower> follower = m.log.follow;
  Cmd before = loadProjects(m);
  Cmd reload;
  m = apply(std::move(m), {SwitchedMsg{.name = "acme"}}, &reload);
  EXPECT_TRUE(follower->ctx.cancelled());
  EXPECT_EQ(m.log.follow, nullptr);
  EXPECT_EQ(m.screen, Screen::projects);
  EXPECT_EQ(m.project.id, "");
  EXPECT_EQ(m.notice, "Now in org acme");
  EXPECT_EQ(count(reload).tasks, 2);
  // Only the load begun before the switch is run, not the reload, so a project in the model could
  // come only from the old organisation's reply.
  m = apply(std::move(m), {runTask(before)});
  EXPECT_TRUE(m.projects.empty());
}

// While a search is set, the app's reply still updates the status but leaves the found lines in
// place. With the search cleared, the same load replaces them with the history.
TEST(Replies, AppDataKeepsFollowedOrSearchedLines) {
  auto api = std::make_shared<FakeAPI>();
  api->history.lines = {client::LogLine{.text = "fresh"}};
  Model m = appScreen(api);
  m.log.lines = {client::LogLine{.text = "found"}};
  m.log.search = "found";
  m = loadWith(std::move(m), loadApp);
  ASSERT_EQ(m.log.lines.size(), 1u);
  EXPECT_EQ(m.log.lines[0].text, "found");
  ASSERT_TRUE(m.status.has_value());
  EXPECT_EQ(m.status->nomadStatus, "running");

  m.log.search.clear();
  m = loadWith(std::move(m), loadApp);
  EXPECT_EQ(m.log.lines[0].text, "fresh");
}

// The origin is current, so it is the name that rules the reply out: "Env" is not the view of the
// tab shown. The wait still ends, as this was the reply it was for.
TEST(Replies, ViewResultForAnotherViewOnlyEndsLoading) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  m.tab = 3;  // Revisions
  Origin origin = startLoad(m, Load::view);
  m.loading = true;
  m = apply(std::move(m), {ViewMsg{.origin = origin, .name = "Env", .out = "KEY\nA"}});
  EXPECT_FALSE(m.loading);
  EXPECT_EQ(m.vw.name, "");
}

TEST(Replies, CommandDoneReloadsEvenWithoutActivity) {
  auto api = std::make_shared<FakeAPI>();
  Model m = appScreen(api);
  Cmd reload;
  m = apply(std::move(m), {CommandDoneMsg{}}, &reload);
  EXPECT_TRUE(m.loading);
  // Run only for the call it makes: the first one shows that the reload asks for the app. Its
  // reply is not taken in.
  runTask(reload);
  EXPECT_EQ(api->calls().front(), "getDeploymentStatus p1 web");

  m = apply(std::move(m), {ConsoleDoneMsg{std::make_shared<Error>("exit status 2")}});
  ASSERT_NE(m.err, nullptr);
  EXPECT_EQ(m.err->message(), "console: exit status 2");
}

// A command run on the terminal fails; the timer ticked while it had the
// terminal, so a refresh starts before its end is taken in and replies
// after it. The failure stays over that refresh and the next until a key
// is pressed while it is shown; the refresh after that clears it.
TEST(Replies, ACommandsFailureStaysOverTheRefreshesUntilRead) {
  struct Case {
    std::string name;
    std::vector<std::string> keys;
  } cases[] = {
      {"a stop answered y", {"x", "y"}},
      {"a line run from the editor", {"!", "deployments stop web", "enter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = appScreen(std::make_shared<FakeAPI>());
    Cmd run;
    m = apply(std::move(m), presses(c.keys), &run);
    // Points into `run`, which therefore has to stay unchanged while `child` is used; the
    // refreshes below keep their commands in a variable of their own.
    const RunWithTerminal* child = nullptr;
    for (const Cmd* leaf : leaves(run)) {
      if (leaf->as<RunWithTerminal>() != nullptr) child = leaf->as<RunWithTerminal>();
    }
    ASSERT_NE(child, nullptr);
    // One whole refresh: a tick starts the reload, `between` runs while it is out, then its reply
    // is taken in. Without that last part the next tick would start no reload, as one of its kind
    // would still be out, and runTask would find no task.
    auto refresh = [&m](const std::function<void()>& between = {}) {
      Cmd reload;
      m = apply(std::move(m), {TickMsg{}}, &reload);
      if (between) between();
      m = apply(std::move(m), {runTask(reload)});
    };
    refresh([&] { m = apply(std::move(m), {child->done(std::make_shared<Error>("exit status 1"))}); });
    EXPECT_EQ(plainText(statusLine(m)), "Error: command: exit status 1");
    refresh();
    EXPECT_EQ(plainText(statusLine(m)), "Error: command: exit status 1");

    // The key leaves the error on the line and only counts as having read it; the refresh after it
    // does the clearing.
    m = apply(std::move(m), {testing::press("down")});
    EXPECT_EQ(plainText(statusLine(m)), "Error: command: exit status 1");
    refresh();
    EXPECT_EQ(plainText(statusLine(m)), "");
  }
}

// 12345678 millionths are 12.345678, shown rounded as 12.35; the other amount, 1, could not give
// that text. A failed balance blanks the balance but keeps the name. A failed organisation blanks
// the name, and the balance is then not asked for, as getOrg is the last call.
TEST(Loaders, HeaderShowsTheSpendableBalanceAndNeverAnError) {
  auto api = std::make_shared<FakeAPI>();
  api->org = client::Org{.id = "o1", .name = "Acme"};
  api->balance = client::Balance{.microEUR = 1, .spendableMicroEUR = 12345678};
  Model m = startModel(api);
  m = loadWith(std::move(m), loadHeader);
  EXPECT_EQ(m.org, "Acme");
  EXPECT_EQ(m.balance, "12.35 EUR");

  api->failing = {"getBalance"};
  m = loadWith(std::move(m), loadHeader);
  EXPECT_EQ(m.org, "Acme");
  EXPECT_EQ(m.balance, "");

  api->failing = {"getOrg"};
  m = loadWith(std::move(m), loadHeader);
  EXPECT_EQ(m.org, "");
  EXPECT_EQ(api->calls().back(), "getOrg");
  EXPECT_EQ(m.err, nullptr);
}

// The log, event and metric calls fail, yet all four calls are made in order and the reply is
// still an AppMsg with those parts left out. Only the status is required: when it fails, the load
// ends with an error.
TEST(Loaders, AppLoadAsksForRecentDataAndToleratesMissingParts) {
  auto api = std::make_shared<FakeAPI>();
  api->failing = {"getLogHistory", "listDeploymentEvents", "getDeploymentMetrics"};
  Model m = appScreen(api);
  Msg reply = runTask(loadApp(m));
  EXPECT_EQ(api->calls(), (std::vector<std::string>{
                              "getDeploymentStatus p1 web", "getLogHistory p1 web since=1h until= query= limit=500",
                              "listDeploymentEvents p1 web 50", "getDeploymentMetrics p1 web 1h"}));
  ASSERT_TRUE(std::holds_alternative<AppMsg>(reply));
  EXPECT_FALSE(std::get<AppMsg>(reply).metrics.has_value());

  api->failing = {"getDeploymentStatus"};
  m.loading = true;
  m = loadWith(std::move(m), loadApp);
  ASSERT_NE(m.err, nullptr);
  EXPECT_EQ(m.err->message(), "getDeploymentStatus failed");
  EXPECT_FALSE(m.loading);
}

// The view quits while a load waits for the platform: the load ends with the
// stop there, asks for nothing more and gives no partial or wrapped reply,
// so that nothing of it can show as a failed load.
TEST(Loaders, AQuitDuringALoadEndsItWithTheStop) {
  struct Case {
    const char* name;
    // A plain function pointer, which a lambda without captures converts to; that is how the
    // search, which needs a query as well, fits the table.
    Cmd (*loader)(Model&);
    std::string quitsDuring;
    std::string lastCall;
  } cases[] = {
      {"a best-effort part of the app", loadApp, "getLogHistory",
       "getLogHistory p1 web since=1h until= query= limit=500"},
      {"all apps", loadAll, "listDeployments", "listDeployments p-a"},
      {"log search", [](Model& m) { return searchLogs(m, "timeout"); }, "getLogHistory",
       "getLogHistory p1 web since=7d until= query=timeout limit=500"},
      {"console access", enableExec, "setExecEnabled", "setExecEnabled p1 web on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto api = std::make_shared<FakeAPI>();
    api->quitsDuring = c.quitsDuring;
    Model m = appScreen(api);
    m.projects = {{.id = "p-a", .name = "a"}, {.id = "p-b", .name = "b"}};
    Cmd load = c.loader(m);
    ASSERT_NE(load.as<Task>(), nullptr);
    // Called directly rather than through runTask, which passes a plain Context: the fake has to
    // cancel this one during the call. A log failure alone is tolerated by the app load, but the
    // stop must come through as the reply.
    Msg reply = taskMessage(*load.as<Task>(), Context().withCancel());
    EXPECT_EQ(api->calls().back(), c.lastCall);
    const auto* failed = std::get_if<ErrMsg>(&reply);
    ASSERT_NE(failed, nullptr);
    ASSERT_NE(failed->err, nullptr);
    EXPECT_EQ(failed->err->message(), "context canceled");
    EXPECT_NE(findError<ContextError>(*failed->err), nullptr);
  }
}

// For "b", id 3 is newer than id 1 and takes over its first place. For "a", ids 2 and 4 have the
// same time, so 2 stays, and the result is 3, 2.
TEST(LatestPerApp, KeepsFirstAppearanceOrderAndTheNewestOfEach) {
  std::vector<client::Deployment> list{{.id = "1", .appName = "b", .createdAt = "2024-01-01"},
                                       {.id = "2", .appName = "a", .createdAt = "2024-01-01"},
                                       {.id = "3", .appName = "b", .createdAt = "2024-02-01"},
                                       {.id = "4", .appName = "a", .createdAt = "2024-01-01"}};
  std::vector<client::Deployment> kept = latestPerApp(list);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].id, "3");
  EXPECT_EQ(kept[1].id, "2");  // equal times: the first listed stays
}

// Three deployments of two apps make two rows, so a cursor at 7 comes down to 1, the last row.
TEST(AppsReply, ClampsTheCursorToTheVisibleApps) {
  auto api = std::make_shared<FakeAPI>();
  api->deployments = {{.appName = "web"}, {.appName = "web"}, {.appName = "api"}};
  Model m = appScreen(api);
  m.screen = Screen::apps;
  m.cursor = 7;
  m = loadWith(std::move(m), loadApps);
  EXPECT_EQ(m.apps.size(), 2u);
  EXPECT_EQ(m.cursor, 1);
}

}  // namespace
}  // namespace vorn::tui
