/*
 * Drives the live log follow through the model, then the tab that lists the apps of all projects.
 * Pressing f makes a Follower current; LogLineMsg and FollowEndMsg name the follower they come
 * from, and those of one that is no longer current are dropped. The tests hand these messages in
 * at chosen points among ticks, keys and replies and then read the status line, because what is
 * told, and for how long, depends on that order. The last tests load the list of all apps and open
 * rows from it.
 */
#include "tui/state/follow.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tui/draw/key_help.h"
#include "tui/draw/status_line.h"
#include "tui/loop/render.h"
#include "tui/model_fixture.h"
#include "tui/models.h"
#include "tui/state/loads.h"
#include "tui/state/navigation.h"
#include "tui/state/visible.h"
#include "tui/terminal/cells.h"

namespace vorn::tui {
namespace {

using testing::apply;
using testing::appScreen;
using testing::FakeAPI;
using testing::leaves;
using testing::press;
using testing::presses;
using testing::runTask;
using testing::startModel;

std::deque<LogEntry> lines(int count, const std::string& text) {
  return std::deque<LogEntry>(static_cast<size_t>(count), client::LogLine{.text = text});
}

// A follower without a reader, whose queue the test fills.
std::shared_ptr<Follower> quietFollower() { return std::make_shared<Follower>(Context().withCancel()); }

// A window at scroll 0 follows the newest line. A scrolled one moves up by each shown line that
// arrives and back by each shown one dropped beyond 5,000. The last case traces it: 4,999 lines
// and three more make 5,002, so two are dropped, among them "first quiet", the one line shown so
// far; "first b" is the one shown arrival, so 3 + 1 - 1 stays 3.
TEST(FollowedLine, KeepsTheNewestLinesAndAScrolledWindowInPlace) {
  struct Case {
    std::string name;
    std::deque<LogEntry> before;
    int scroll;
    std::string filter;
    std::vector<std::string_view> arriving;
    size_t size;
    int scrollAfter;
  } cases[] = {
      {"at the newest the window follows", lines(3, "old"), 0, "", {"new"}, 4, 0},
      {"scrolled up it stays on its lines", lines(3, "old"), 3, "", {"new"}, 4, 4},
      {"a line the filter hides moves nothing", lines(3, "err"), 3, "err", {"fine"}, 4, 3},
      {"the 5,001st drops the oldest", lines(5000, "old"), 3, "", {"new"}, 5000, 3},
      {"a hidden line dropped moves nothing else", lines(5000, "quiet"), 3, "err", {"err new"}, 5000, 4},
      {"a run of lines moves it by those shown", lines(3, "err"), 3, "err", {"err a", "fine", "err b"}, 6, 5},
      {"a run that drops a shown line stops moving it",
       lines(4999, "quiet"),
       3,
       "first",
       {"a", "first b", "c"},
       5000,
       3},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = appScreen(std::make_shared<FakeAPI>());
    m.log.follow = quietFollower();
    m.log.lines = c.before;
    m.log.lines.front().text = "first " + m.log.lines.front().text;
    m.scroll = c.scroll;
    m.filter = c.filter;
    LineBatch batch;
    for (std::string_view line : c.arriving) batch.add(line);
    Cmd next = onLogLine(m, LogLineMsg{m.log.follow, std::move(batch)});
    EXPECT_EQ(m.log.lines.size(), c.size);
    EXPECT_EQ(m.log.lines.back().text, c.arriving.back());
    EXPECT_EQ(m.log.lines.back().alloc, "");
    EXPECT_EQ(m.scroll, c.scrollAfter);
    // Each batch taken in gives one command, the wait for the next batch; without it the follow
    // would stall.
    EXPECT_EQ(leaves(next).size(), 1u);
  }
}

// A line can still be queued when the follow stops, with the wait for it already out. Its message
// then names a follower that is no longer current, so the line is dropped and no further wait is
// started.
TEST(FollowedLine, ThoseOfAStoppedFollowAreNeverShown) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  m.log.follow = quietFollower();
  std::shared_ptr<Follower> follower = m.log.follow;
  ASSERT_TRUE(follower->lines.put(Context(), {"queued"}));
  Cmd waiting = onLogLine(m, LogLineMsg{follower, {"shown"}});
  m = apply(std::move(m), {press("f")});
  EXPECT_EQ(m.log.follow, nullptr);
  EXPECT_EQ(m.notice, "Live logs stopped");
  Cmd next;
  m = apply(std::move(m), {runTask(waiting)}, &next);
  EXPECT_TRUE(next.empty());
  ASSERT_EQ(m.log.lines.size(), 1u);
  EXPECT_EQ(m.log.lines[0].text, "shown");
}

// An end counts when its follower is the current one. The end of another follow changes nothing,
// so a stream that was replaced cannot put its error over the one that runs.
TEST(FollowEnd, SaysHowTheCurrentFollowEnded) {
  auto failure = std::make_shared<Error>("logs: status 404");
  struct Case {
    std::string name;
    bool current;
    ErrorPtr err;
    std::string status;
  } cases[] = {
      {"the stream ended", true, nullptr, "Live logs ended"},
      {"the stream was refused", true, failure, "Error: live logs: logs: status 404"},
      {"another follow's end", false, failure, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = appScreen(std::make_shared<FakeAPI>());
    m.log.follow = quietFollower();
    std::shared_ptr<Follower> ending = c.current ? m.log.follow : quietFollower();
    m = apply(std::move(m), {FollowEndMsg{ending, c.err}});
    EXPECT_EQ(m.log.follow == nullptr, c.current);
    EXPECT_EQ(m.log.end.has_value(), c.current);
    EXPECT_EQ(plainText(statusLine(m)), c.status);
  }
}

std::vector<std::string> texts(const Model& m) {
  std::vector<std::string> out;
  for (const LogEntry& line : m.log.lines) out.push_back(line.text);
  return out;
}

// Whether the status line, and whether the key help, tells of a follow.
std::pair<bool, bool> followTold(const Model& m) {
  return {plainText(statusLine(m)).find("Following live logs") != std::string::npos,
          help(m).find("f stop live") != std::string::npos};
}

const std::string kBroke = "Error: live logs: broke off: connection reset";

// The status line now and after each of two more keys.
std::vector<std::string> toldOverTwoKeys(Model& m) {
  // Keys count as reading: each may take down what is told and bring up what waited behind it. The
  // first entry is taken before any key, and the caller's model is left as it is after both.
  std::vector<std::string> told{plainText(statusLine(m))};
  for (int i = 0; i < 2; ++i) {
    m = apply(std::move(m), {press("down")});
    told.push_back(plainText(statusLine(m)));
  }
  return told;
}

// A live line of "web", then the stream breaks while the app screen's
// refresh is out: its reply, the app's data or the failure of its status,
// lands before the break or after it, or its tick comes after the break.
// The break stays over the lines it ended on until read; a failure that
// lands after it is newer and goes first, one that landed before waits
// behind it and stays until read too.
TEST(FollowEnd, ABreakStaysOverEveryReloadUntilRead) {
  // The first two send the tick before the break and differ in when its reply lands; startsAfter
  // sends the tick itself after the break.
  enum class Refresh { repliesFirst, repliesAfter, startsAfter };
  const std::string failed = "Error: getDeploymentStatus failed";
  // The texts are those of toldOverTwoKeys. When the status fails before the break, the break
  // covers that failure, which then stays through the second key; when it fails after the break,
  // the failure is told first, gone after one key, and the break comes up behind it.
  struct Case {
    Refresh order;
    bool statusFails;
    std::vector<std::string> told;
  } cases[] = {
      {Refresh::repliesFirst, false, {kBroke, "", ""}}, {Refresh::repliesAfter, false, {kBroke, "", ""}},
      {Refresh::startsAfter, false, {kBroke, "", ""}},  {Refresh::repliesFirst, true, {kBroke, failed, failed}},
      {Refresh::repliesAfter, true, {failed, kBroke, ""}}, {Refresh::startsAfter, true, {failed, kBroke, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "order " << static_cast<int>(c.order) << ", status fails " << c.statusFails);
    auto api = std::make_shared<FakeAPI>();
    // A reload that replaced the followed lines would bring this text, so finding "live" below
    // shows that they were kept.
    api->history.lines = {client::LogLine{.text = "from history"}};
    if (c.statusFails) api->failing = {"getDeploymentStatus"};
    // The command that f gives is dropped here, so no stream runs and the test itself supplies the
    // follow's line and its end.
    Model m = apply(appScreen(api), {press("f")});
    std::shared_ptr<Follower> follower = m.log.follow;
    m = apply(std::move(m), {LogLineMsg{follower, {"live"}}});
    Msg broke = FollowEndMsg{follower, std::make_shared<Error>("broke off: connection reset")};
    Cmd refresh;
    if (c.order != Refresh::startsAfter) m = apply(std::move(m), {TickMsg{}}, &refresh);
    if (c.order == Refresh::repliesFirst) m = apply(std::move(m), {runTask(refresh)});
    m = apply(std::move(m), {std::move(broke)});
    if (c.order == Refresh::startsAfter) m = apply(std::move(m), {TickMsg{}}, &refresh);
    if (c.order != Refresh::repliesFirst) m = apply(std::move(m), {runTask(refresh)});

    // A refresh that succeeds sets the status, which shows that its reply was processed and the
    // log lines were left alone all the same.
    EXPECT_EQ(m.status.has_value(), !c.statusFails) << "the refresh was taken in";
    EXPECT_EQ(texts(m), std::vector<std::string>{"live"});
    EXPECT_EQ(followTold(m), std::make_pair(false, false));
    EXPECT_EQ(toldOverTwoKeys(m), c.told);

    // With the break read, a load may replace the lines again, and its success also clears a
    // failure that is still up.
    api->failing.clear();
    m = testing::loadWith(std::move(m), loadApp);
    EXPECT_EQ(texts(m), std::vector<std::string>{"from history"});
    EXPECT_EQ(plainText(statusLine(m)), "");
  }
}

// Runs the tasks of a command, and those of the commands their messages
// give, until none is left; a child given the terminal ends with childEnd,
// timers are left unrun.
Model settle(Model m, const Cmd& cmd, const ErrorPtr& childEnd = nullptr) {
  // The tasks are run first and their messages collected; the model changes after that, one reply
  // at a time, each with its follow-up commands settled before the next.
  std::vector<Msg> replies;
  for (const Cmd* leaf : leaves(cmd)) {
    if (const Task* task = leaf->as<Task>()) replies.push_back(taskMessage(*task, Context()));
    if (const RunWithTerminal* child = leaf->as<RunWithTerminal>()) replies.push_back(child->done(childEnd));
  }
  for (Msg& reply : replies) {
    Cmd next;
    m = apply(std::move(m), {std::move(reply)}, &next);
    m = settle(std::move(m), next, childEnd);
  }
  return m;
}

// A timer tick and the refresh it starts.
Model refreshed(Model m) {
  Cmd refresh;
  m = apply(std::move(m), {TickMsg{}}, &refresh);
  return settle(std::move(m), refresh);
}

// The frame's lines as the terminal shows them that tell of the break.
std::vector<std::string> breakShown(const Model& m) {
  std::vector<std::string> shown;
  // Looks through the whole frame and not just the status line, so an error left visible beside an
  // overlay would be found too.
  for (const std::string& line : vorn::testing::plainLines(view(m))) {
    if (line.find("broke off") != std::string::npos) shown.push_back(line);
  }
  return shown;
}

// The stream breaks while a mode that hides the error is open, and a timer
// refresh comes (the overlays let it reload, the prompt does not). The keys
// that close the mode leave the error to be read, over the lines it ended
// on; the key after them takes it down.
TEST(FollowEnd, ABreakUnderAModeIsShownOnceTheModeClosesUntilTheNextKey) {
  struct Case {
    std::string mode;
    std::vector<std::string> opens;
    std::vector<std::string> closes;
    std::string statusAfter;  // once the error is down
  } cases[] = {
      {"help overlay", {"?"}, {"esc"}, ""},
      {"activity overlay", {"H"}, {"H"}, ""},
      {"filter prompt", {"/", "l", "i"}, {"enter"}, "filter: li (esc clears)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto api = std::make_shared<FakeAPI>();
    api->history.lines = {client::LogLine{.text = "from history"}};
    Model m = apply(appScreen(api), {press("f")});
    std::shared_ptr<Follower> follower = m.log.follow;
    m = apply(std::move(m), {LogLineMsg{follower, {"live"}}});
    m = apply(std::move(m), presses(c.opens));
    m = apply(std::move(m), {FollowEndMsg{follower, std::make_shared<Error>("broke off: connection reset")}});
    // The refresh comes while the mode is open, which is when it could wipe an error that nobody
    // has seen yet.
    m = refreshed(std::move(m));
    EXPECT_EQ(breakShown(m), std::vector<std::string>{}) << "the mode hides it";

    // The keys that close the mode must not count as reading the error, unlike "down" further on.
    m = apply(std::move(m), presses(c.closes));
    EXPECT_EQ(breakShown(m), std::vector<std::string>{kBroke});
    EXPECT_EQ(plainText(statusLine(m)), kBroke);
    EXPECT_EQ(texts(m), std::vector<std::string>{"live"});
    EXPECT_EQ(followTold(m), std::make_pair(false, false));

    m = apply(std::move(m), {press("down")});
    EXPECT_EQ(breakShown(m), std::vector<std::string>{});
    // Once the error is down the line returns to what it covered, such as the filter "li", which
    // stayed in force.
    EXPECT_EQ(plainText(statusLine(m)), c.statusAfter);
  }
}

// The follow ends while a question is open; the answer, what its action
// brings and a refresh come, then two keys. What came after the end is
// told first, and the end once that is read: a break over the lines it
// ended on, a clean end as the notice it stays.
TEST(FollowEnd, WhatTheAnswerBringsIsToldFirstAndTheEndAfterIt) {
  const std::string ended = "Live logs ended";
  const std::string commandFailed = "Error: command: exit status 1";
  auto exitStatus1 = std::make_shared<Error>("exit status 1");
  struct Case {
    std::string name;
    bool breaks;
    std::vector<std::string> asks;  // the key that asks and the answer
    std::vector<std::string> failing;
    ErrorPtr childEnd;  // of the command that "y" runs
    // The status line once the answer is settled, then after each of two keys. A break is gone
    // once read, so its list ends empty, while a clean end is a notice that stays and appears
    // twice.
    std::vector<std::string> told;
  } cases[] = {
      {"a break, the restart answered n", true, {"R", "n"}, {}, nullptr, {"Cancelled", kBroke, ""}},
      {"a break, the restart answered y and refused",
       true,
       {"R", "y"},
       {"restartDeployment"},
       nullptr,
       {"Error: restartDeployment failed", kBroke, ""}},
      {"a break, the restart answered y", true, {"R", "y"}, {}, nullptr, {"Restart requested", kBroke, ""}},
      {"a break, the stop answered y and failing", true, {"x", "y"}, {}, exitStatus1, {commandFailed, kBroke, ""}},
      {"a break, console access answered y and refused",
       true,
       {"c", "y"},
       {"setExecEnabled"},
       nullptr,
       {"Error: console access: setExecEnabled failed", kBroke, ""}},
      {"a clean end, the restart answered n", false, {"R", "n"}, {}, nullptr, {"Cancelled", ended, ended}},
      {"a clean end, the restart answered y", false, {"R", "y"}, {}, nullptr, {"Restart requested", ended, ended}},
      {"a clean end, the stop answered y and failing",
       false,
       {"x", "y"},
       {},
       exitStatus1,
       {commandFailed, ended, ended}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto api = std::make_shared<FakeAPI>();
    api->history.lines = {client::LogLine{.text = "from history"}};
    api->failing = c.failing;
    Model m = appScreen(api);
    m.opt.console = [](const std::string&, const std::string&, const std::string&) {
      return ChildProcess{.program = "vornctl"};
    };
    m = apply(std::move(m), {press("f")});
    std::shared_ptr<Follower> follower = m.log.follow;
    // The question is opened before the end arrives, so the end has to wait behind it.
    m = apply(std::move(m), {LogLineMsg{follower, {"live"}}, press(c.asks[0])});
    ErrorPtr broke = c.breaks ? std::make_shared<Error>("broke off: connection reset") : nullptr;
    m = apply(std::move(m), {FollowEndMsg{follower, broke}});
    Cmd action;
    m = apply(std::move(m), {press(c.asks[1])}, &action);
    m = refreshed(settle(std::move(m), action, c.childEnd));
    // A break holds the lines it ended on against the refresh; after a clean end the lines are
    // left unchecked.
    if (c.breaks) {
      EXPECT_EQ(texts(m), std::vector<std::string>{"live"});
    }

    EXPECT_EQ(toldOverTwoKeys(m), c.told);
  }
}

// The stream ends while the search prompt is open, and the search that the
// prompt starts stops the follow and replaces its lines: the end is told
// all the same.
TEST(FollowEnd, ACleanEndUnderTheSearchPromptIsToldAfterTheSearch) {
  Model m = apply(appScreen(std::make_shared<FakeAPI>()), {press("f")});
  std::shared_ptr<Follower> follower = m.log.follow;
  // The end comes between the typing and the enter key, so it lands while the prompt is still
  // open.
  m = apply(std::move(m), {press("S"), press("x"), FollowEndMsg{follower, nullptr}});
  Cmd search;
  m = apply(std::move(m), {press("enter")}, &search);
  m = settle(std::move(m), search);
  EXPECT_EQ(m.log.search, "x");
  EXPECT_EQ(plainText(statusLine(m)), "Live logs ended");
}

// Whichever way a follow ends, the status line and the key help must stop speaking of it. Each
// case ends the follow in its own way and names the status that is left.
TEST(FollowEnd, NoStatusTellsOfAFollowThatHasEnded) {
  using Ending = std::function<Model(Model, const std::shared_ptr<Follower>&)>;
  struct Case {
    std::string name;
    Ending end;
    std::string status;
  } cases[] = {
      {"f stops it", [](Model m, auto&) { return apply(std::move(m), {press("f")}); }, "Live logs stopped"},
      {"the stream ends", [](Model m, auto& f) { return apply(std::move(m), {FollowEndMsg{f, nullptr}}); },
       "Live logs ended"},
      {"the stream breaks, then a key",
       [](Model m, auto& f) {
         return apply(std::move(m), {FollowEndMsg{f, std::make_shared<Error>("broke off: reset")}, press("down")});
       },
       ""},
      {"a log search takes its place",
       [](Model m, auto&) {
         Cmd search;
         m = apply(std::move(m), presses({"S", "x", "enter"}), &search);
         return apply(std::move(m), {runTask(search)});
       },
       ""},
      {"another follow takes its place",
       [](Model m, auto& f) {
         // The f key starts a second follow while the break of the first is still unread. When the
         // second ends cleanly, its notice is told and nothing of the break is left.
         m = apply(std::move(m), {FollowEndMsg{f, std::make_shared<Error>("broke off: reset")}, press("f")});
         return apply(std::move(m), {FollowEndMsg{m.log.follow, nullptr}});
       },
       "Live logs ended"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = apply(appScreen(std::make_shared<FakeAPI>()), {press("f")});
    EXPECT_EQ(followTold(m), std::make_pair(true, true));
    std::shared_ptr<Follower> follower = m.log.follow;
    m = c.end(std::move(m), follower);
    EXPECT_EQ(followTold(m), std::make_pair(false, false));
    EXPECT_EQ(plainText(statusLine(m)), c.status);
  }
}

// Following takes over the Logs tab, so what would hide the newest lines is reset: the other tab,
// the scroll of 4 and the choice of replica "alloc-1". Running the one command it gives opens the
// stream, which the fake refuses, so the follow ends with that error.
TEST(StartFollow, ShowsTheLogsTabAndDropsTheReplicaChoice) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  m.tab = 2;
  m.scroll = 4;
  m.log.replica = "alloc-1";
  Cmd next;
  m = apply(std::move(m), {press("f")}, &next);
  ASSERT_NE(m.log.follow, nullptr);
  EXPECT_EQ(m.tab, 0);
  EXPECT_EQ(m.scroll, 0);
  EXPECT_EQ(m.log.replica, "");
  EXPECT_EQ(m.notice, "Following live logs (f stops)");
  EXPECT_EQ(leaves(next).size(), 1u);
  m = apply(std::move(m), {runTask(next)});
  EXPECT_EQ(m.log.follow, nullptr);
  EXPECT_EQ(plainText(statusLine(m)), "Error: live logs: streamLogs is not scripted");
}

// Fails the listing of one project.
class OneFailingProject : public FakeAPI {
 public:
  explicit OneFailingProject(std::string id) : id_(std::move(id)) {}
  std::vector<client::Deployment> listDeployments(const Context& ctx, std::string_view projectID) override {
    if (projectID == id_) throw Error("listing refused");
    return FakeAPI::listDeployments(ctx, projectID);
  }

 private:
  std::string id_;
};

Model allAppsTab(std::shared_ptr<FakeAPI> api) {
  Model m = startModel(std::move(api));
  m.projects = {client::Project{.id = "p1", .name = "shop"}, client::Project{.id = "p2", .name = "blog"}};
  m.tab = 1;
  m.loading = false;
  return m;
}

// The fake gives each project the same three deployments. Of the two named "web" the one with the
// later createdAt is kept, and the rows follow the order of the projects.
TEST(AllApps, ListsTheNewestDeploymentOfEachAppPerProject) {
  auto api = std::make_shared<FakeAPI>();
  api->deployments = {client::Deployment{.appName = "web", .status = "old", .createdAt = "1"},
                      client::Deployment{.appName = "db", .createdAt = "1"},
                      client::Deployment{.appName = "web", .status = "new", .createdAt = "2"}};
  Model m = testing::loadWith(allAppsTab(api), loadAll);
  EXPECT_EQ(api->calls(), (std::vector<std::string>{"listDeployments p1", "listDeployments p2"}));
  std::vector<std::string> rows;
  for (const AllRow& row : m.all) rows.push_back(row.project.name + "/" + row.app.appName + "/" + row.app.status);
  EXPECT_EQ(rows, (std::vector<std::string>{"shop/web/new", "shop/db/", "blog/web/new", "blog/db/"}));
}

// One failure discards the whole load: the rows shown before stay, even though the other project
// can be listed, so a partial list is not taken for a full one. The error begins with the name of
// the project that failed.
TEST(AllApps, AFailingProjectTurnsTheWholeLoadIntoItsError) {
  auto api = std::make_shared<OneFailingProject>("p2");
  api->deployments = {client::Deployment{.appName = "web"}};
  Model m = allAppsTab(api);
  m.all = {AllRow{.app = client::Deployment{.appName = "shown before"}}};
  m = testing::loadWith(std::move(m), loadAll);
  ASSERT_NE(m.err, nullptr);
  EXPECT_EQ(m.err->message(), "blog: listing refused");
  ASSERT_EQ(m.all.size(), 1u);
  EXPECT_EQ(m.all[0].app.appName, "shown before");
}

// The filter is one piece of text looked for in the row as a whole, not word by word: "shop web"
// and "running serv" run across neighbouring columns and match, while "web shop" has the words in
// the wrong order and does not.
TEST(AllApps, FilterMatchesTheRowsTextInAnyCase) {
  Model m = allAppsTab(std::make_shared<FakeAPI>());
  m.all = {AllRow{.project = {.name = "Shop"},
                  .app = {.appName = "web", .kind = "service", .status = "running", .hostname = "web.example"}},
           AllRow{.project = {.name = "blog"}, .app = {.appName = "db", .status = "failed"}}};
  struct Case {
    std::string filter;
    size_t count;
  } cases[] = {{"", 2},          {"SHOP", 1},    {"running serv", 1}, {"shop web", 1}, {"web.EXAMPLE", 1},
               {"db failed", 1}, {"web shop", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    m.filter = c.filter;
    EXPECT_EQ(visibleAll(m).size(), c.count);
  }
}

TEST(AllApps, OpensTheRowUnderTheClampedCursorOnTheAppScreen) {
  auto api = std::make_shared<FakeAPI>();
  Model m = allAppsTab(api);
  m.all = {AllRow{.project = {.id = "p1", .name = "shop"}, .app = {.appName = "web"}},
           AllRow{.project = {.id = "p2", .name = "blog"}, .app = {.appName = "db"}}};
  // Past the end of two rows, so it is clamped to 1, the row of "db" in "blog".
  m.cursor = 7;
  // Lines of the app seen before must not appear under the newly opened one.
  m.log.lines = {client::LogLine{.text = "other app"}};
  Cmd next;
  m = apply(std::move(m), {press("enter")}, &next);
  EXPECT_EQ(m.screen, Screen::app);
  EXPECT_EQ(m.project.id, "p2");
  EXPECT_EQ(m.app.appName, "db");
  EXPECT_EQ(m.tab, 0);
  EXPECT_TRUE(m.loading);
  EXPECT_TRUE(m.log.lines.empty());
  // Two loads start: the app's own data, and the list of its project's apps, which the apps screen
  // shows when the user goes back.
  std::vector<const Cmd*> loads = leaves(next);
  ASSERT_EQ(loads.size(), 2u);
  for (const Cmd* load : loads) (void)taskMessage(*load->as<Task>(), Context());
  EXPECT_EQ(api->calls(), (std::vector<std::string>{"listDeployments p2", "getDeploymentStatus p2 db",
                                                    "getLogHistory p2 db since=1h until= query= limit=500",
                                                    "listDeploymentEvents p2 db 50", "getDeploymentMetrics p2 db 1h"}));

  Model empty = allAppsTab(api);
  empty.filter = "nothing matches";
  EXPECT_TRUE(openFromAll(empty).empty());
  EXPECT_EQ(empty.screen, Screen::projects);
}

// Shop's apps seen first, then blog's app opened from All apps: going back
// shows blog's list, and its keys act on blog's apps.
TEST(AllApps, GoingBackFromAnOpenedRowLandsOnThatProjectsLoadedApps) {
  auto api = std::make_shared<FakeAPI>();
  Model m = allAppsTab(api);
  m.tab = 0;
  // Runs each task of a command and takes the replies in together. Unlike settle it drops the
  // follow-up commands, and it works for commands made of tasks alone.
  auto runAll = [&](Model model, const Cmd& cmd) {
    std::vector<Msg> replies;
    for (const Cmd* load : leaves(cmd)) replies.push_back(taskMessage(*load->as<Task>(), Context()));
    return apply(std::move(model), std::move(replies));
  };
  Cmd next;
  api->deployments = {client::Deployment{.appName = "web"}};
  m = apply(std::move(m), {press("enter")}, &next);
  m = runAll(std::move(m), next);
  ASSERT_EQ(m.apps.size(), 1u);

  // The fake now gives this list to both projects, so a "web" seen from here on could come just
  // from the stale list of "shop".
  api->deployments = {client::Deployment{.appName = "ghost"}};
  m = apply(std::move(m), {press("esc"), press("2")}, &next);
  m = runAll(std::move(m), next);
  m = apply(std::move(m), {press("down"), press("enter")}, &next);
  ASSERT_EQ(m.project.name, "blog");
  m = runAll(std::move(m), next);

  // No load is needed on the way back, as opening the row has already fetched this project's list.
  m = apply(std::move(m), {press("esc")});
  EXPECT_EQ(m.screen, Screen::apps);
  EXPECT_FALSE(m.loading);
  ASSERT_EQ(m.apps.size(), 1u);
  EXPECT_EQ(m.apps[0].appName, "ghost");
  // The pending command must take both its app and its project from "blog"; mixing them would aim
  // the deletion at the wrong project.
  m = apply(std::move(m), {press("enter"), press("D")});
  EXPECT_EQ(m.pending, (std::vector<std::string>{"deployments", "delete", "ghost", "--project", "blog"}));
}

}  // namespace
}  // namespace vorn::tui
