/*
 * Checks the log search from the typed query to the shown result, and the activity list with its
 * overlay. Keys go through apply(), which hands back a Cmd; running it gives the reply, and a
 * second apply() puts that reply into the model. A search therefore has two stages: enter drops
 * the live follower, and the reply replaces the lines. The activity tests fill the list with
 * record() and CommandDoneMsg, then read the drawn lines.
 */
#include "tui/keys/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/keys/activity.h"
#include "tui/model_fixture.h"
#include "tui/views/activity_view.h"

namespace vorn::tui {
namespace {

using testing::apply;
using testing::appScreen;
using testing::FakeAPI;
using testing::press;
using testing::presses;
using testing::runTask;

TEST(SearchInput, EditsTheQueryAndSearchesTheTrimmedText) {
  struct Case {
    std::string name;
    std::vector<std::string> keys;
    bool searching;
    // The text left in the prompt, outer blanks included. "é" takes more than one byte in UTF-8,
    // so a backspace that cut a single byte would leave half a character behind the "n".
    std::string input;
    // Whether the last key gave a Cmd. Two blanks trim to nothing, so enter then closes the prompt
    // without a request.
    bool requested;
  } cases[] = {
      {"typing and backspace", {"S", "e", "r", "x", "backspace", "r", "o", "r"}, true, "error", false},
      {"backspace takes a whole character", {"S", "n", "é", "backspace"}, true, "n", false},
      {"named keys type nothing, space does", {"S", "a", "up", "space", "b"}, true, "a b", false},
      {"esc closes and empties", {"S", "a", "esc"}, false, "", false},
      {"ctrl+c closes and empties", {"S", "a", "ctrl+c"}, false, "", false},
      {"enter on blanks asks nothing", {"S", "space", "space", "enter"}, false, "  ", false},
      {"enter searches", {"S", "space", "a", "space", "b", "space", "enter"}, false, " a b ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto api = std::make_shared<FakeAPI>();
    Model m = appScreen(api);
    Cmd last;
    m = apply(std::move(m), presses(c.keys), &last);
    EXPECT_EQ(m.log.searching, c.searching);
    EXPECT_EQ(m.log.searchInput, c.input);
    EXPECT_EQ(!last.empty(), c.requested);
    EXPECT_EQ(m.loading, c.requested);
    if (!c.requested) continue;
    (void)runTask(last);
    // The query is trimmed for the request while searchInput keeps " a b "; the inner blank stays.
    EXPECT_EQ(api->calls(), std::vector<std::string>{"getLogHistory p1 web since=7d until= query=a b limit=500"});
  }
}

TEST(SearchResult, ReplacesTheLinesUntilEscClearsIt) {
  auto api = std::make_shared<FakeAPI>();
  api->history.lines = {client::LogLine{.text = "found"}};
  Model m = appScreen(api);
  m.log.follow = std::make_shared<Follower>(Context().withCancel());
  // This second owner keeps the follower alive after the model lets go of it, so its context can
  // still be checked.
  std::shared_ptr<Follower> follower = m.log.follow;
  // Tab, scroll and replica start off their defaults, or the resets checked below would prove
  // nothing.
  m.tab = 1;
  m.scroll = 2;
  m.log.replica = "alloc-1";
  m.log.lines = {client::LogLine{.text = "live"}};
  Cmd search;
  m = apply(std::move(m), presses({"S", "f", "o", "enter"}), &search);
  // This holds before the reply is applied: a follower still running could add live lines to the
  // found ones.
  EXPECT_EQ(m.log.follow, nullptr);
  EXPECT_TRUE(follower->ctx.cancelled());
  m = apply(std::move(m), {runTask(search)});
  ASSERT_EQ(m.log.lines.size(), 1u);
  EXPECT_EQ(m.log.lines[0].text, "found");
  EXPECT_EQ(m.log.search, "fo");
  EXPECT_EQ((std::vector<int>{m.tab, m.scroll}), (std::vector<int>{0, 0}));
  EXPECT_EQ(m.log.replica, "");
  EXPECT_FALSE(m.loading);

  // A blank query leaves the shown result alone.
  Cmd none;
  m = apply(std::move(m), presses({"S", "enter"}), &none);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(m.log.search, "fo");

  Cmd reload;
  // The found lines took the place of the live ones, so clearing the search must come with a Cmd.
  // The esc is used up by that and does not leave the app screen.
  m = apply(std::move(m), {press("esc")}, &reload);
  EXPECT_EQ(m.log.search, "");
  EXPECT_EQ(m.screen, Screen::app);
  EXPECT_FALSE(reload.empty());
}

TEST(SearchResult, AFailedSearchKeepsWhatWasShown) {
  auto api = std::make_shared<FakeAPI>();
  api->failing = {"getLogHistory"};
  Model m = appScreen(api);
  m.log.lines = {client::LogLine{.text = "before"}};
  m.tab = 2;
  Cmd search;
  m = apply(std::move(m), presses({"S", "x", "enter"}), &search);
  m = apply(std::move(m), {runTask(search)});
  ASSERT_NE(m.err, nullptr);
  EXPECT_EQ(m.err->message(), "search logs: getLogHistory failed");
  EXPECT_EQ(m.log.lines.size(), 1u);
  // With "x" kept here, the old lines would pass for its result.
  EXPECT_EQ(m.log.search, "");
  EXPECT_EQ(m.tab, 2);
  EXPECT_FALSE(m.loading);
}

TEST(Activity, KeepsTheNewestHundred) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  // 0 to 100 makes 101 entries, one over the limit, so "run 0" drops off the front.
  for (int i = 0; i <= 100; ++i) record(m, {"run", std::to_string(i)});
  ASSERT_EQ(m.activity.size(), 100u);
  EXPECT_EQ(m.activity.front().cmd, "run 1");
  EXPECT_EQ(m.activity.back().cmd, "run 100");
}

TEST(ActivityOverlay, ListsTheNewestThatFitWithHowTheyEnded) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  m.height = 24;
  EXPECT_EQ(joinAll(viewActivity(m)).back(), styled(Style::dim, "Nothing run yet."));

  for (int i = 1; i <= 20; ++i) record(m, {"apps", "list", std::to_string(i)});
  // The message names no command. It ends the newest entry, "apps list 20", and leaves 19 running.
  m = apply(std::move(m), {CommandDoneMsg{}});
  // Written raw, this sequence would clear the terminal.
  record(m, {"deploy", "\x1b[2J"});
  m = apply(std::move(m), {CommandDoneMsg{std::make_shared<Error>("exit status 1")}});
  record(m, {"logs", "web"});
  // 14 at a height of 24 however much key help the screen under it would
  // draw at its width: the overlay draws none.
  for (int width : {80, 30}) {
    m.width = width;
    EXPECT_EQ(joinAll(viewActivity(m)).size(), 2u + 14u) << width;
  }
  m.width = 0;
  std::vector<std::string> lines = joinAll(viewActivity(m));
  ASSERT_EQ(lines.size(), 2u + 14u);
  auto ends = [](const std::string& line, const std::string& tail) {
    return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
  };
  EXPECT_TRUE(ends(lines[2], "  vornctl logs web  " + styled(Style::dim, "running"))) << lines[2];
  EXPECT_TRUE(ends(lines[3], "  vornctl " + screenText("deploy \x1b[2J") + "  " + styled(Style::err, "exit status 1")))
      << lines[3];
  EXPECT_TRUE(ends(lines[4], "  vornctl apps list 20  " + styled(Style::ok, "ok"))) << lines[4];
  EXPECT_TRUE(ends(lines[5], "  vornctl apps list 19  " + styled(Style::dim, "running"))) << lines[5];
  // Newest first: lines[2] and lines[3] hold logs and deploy, lines[4] to lines[15] hold 20 down
  // to 9, and 1 to 8 no longer fit.
  EXPECT_TRUE(ends(lines.back(), "  vornctl apps list 9  " + styled(Style::dim, "running"))) << lines.back();
}

}  // namespace
}  // namespace vorn::tui
