#include "tui/loop/mouse.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tui/keys/copy.h"
#include "tui/model_fixture.h"

namespace vorn::tui {
namespace {

using testing::appScreen;
using testing::FakeAPI;
using testing::leaves;
using testing::startModel;

Mouse released(int x, int y) { return Mouse{.x = x, .y = y, .button = MouseButton::left, .action = MouseAction::release}; }
Mouse wheel(MouseButton direction) { return Mouse{.button = direction}; }

Model projectsWithAllRows() {
  Model m = startModel(std::make_shared<FakeAPI>());
  m.width = 100;
  m.height = 40;
  m.loading = false;
  m.projects = {client::Project{.id = "p1", .name = "shop"}, client::Project{.id = "p2", .name = "blog"},
                client::Project{.id = "p3", .name = "docs"}};
  m.all = {AllRow{.project = m.projects[0], .app = {.appName = "web"}},
           AllRow{.project = m.projects[1], .app = {.appName = "db"}}};
  return m;
}

// The first data tab of the projects screen, with three rows loaded.
void onDataTab(Model& m) {
  m.tab = 2;
  m.vw = ViewState{.name = "first",
                   .header = "NAME",
                   .rows = {ViewRow{.text = "a", .key = "a"}, ViewRow{.text = "b", .key = "b"},
                            ViewRow{.text = "c", .key = ""}}};
}

TEST(Mouse, ClicksSelectThenOpenAndTheWheelMoves) {
  struct Case {
    std::string name;
    std::function<void(Model&)> setUp;
    std::vector<Mouse> events;
    std::function<void(const Model&, const Cmd&)> check;
  };
  const std::vector<Case> cases{
      {"a click on the tab line picks the tab", nullptr, {released(13, 2)},
       [](const Model& m, const Cmd& cmd) {
         EXPECT_EQ(m.tab, 1);
         EXPECT_EQ(leaves(cmd).size(), 1u);
       }},
      {"a click right of the last tab does nothing", nullptr, {released(400, 2)},
       [](const Model& m, const Cmd& cmd) {
         EXPECT_EQ(m.tab, 0);
         EXPECT_TRUE(cmd.empty());
       }},
      {"the first click selects a project", nullptr, {released(3, 5)},
       [](const Model& m, const Cmd&) {
         EXPECT_EQ(m.cursor, 1);
         EXPECT_EQ(m.screen, Screen::projects);
       }},
      {"the second click opens it", nullptr, {released(3, 5), released(3, 5)},
       [](const Model& m, const Cmd& cmd) {
         EXPECT_EQ(m.screen, Screen::apps);
         EXPECT_EQ(m.project.id, "p2");
         EXPECT_FALSE(cmd.empty());
       }},
      {"a click below the list does nothing", nullptr, {released(3, 9)},
       [](const Model& m, const Cmd&) { EXPECT_EQ(m.cursor, 0); }},
      {"All apps rows start under their header", [](Model& m) { m.tab = 1; }, {released(3, 6), released(3, 6)},
       [](const Model& m, const Cmd&) {
         EXPECT_EQ(m.screen, Screen::app);
         EXPECT_EQ(m.app.appName, "db");
       }},
      {"a data row is selected, never run", onDataTab, {released(3, 6), released(3, 6)},
       [](const Model& m, const Cmd& cmd) {
         EXPECT_EQ(m.vw.cursor, 1);
         EXPECT_TRUE(cmd.empty());
       }},
      {"a data row past the end does nothing", onDataTab, {released(3, 8)},
       [](const Model& m, const Cmd&) { EXPECT_EQ(m.vw.cursor, 0); }},
      // Twelve rows and two lines of key help leave a window of four under
      // the header, the selected row its last, as drawn.
      {"in a low terminal a click names the row drawn there",
       [](Model& m) {
         onDataTab(m);
         m.width = 200;
         m.height = 12;
         for (int i = 0; i < 7; ++i) m.vw.rows.push_back(ViewRow{.text = "r", .key = "r"});
         m.vw.cursor = 6;
       },
       {released(3, 5)}, [](const Model& m, const Cmd&) { EXPECT_EQ(m.vw.cursor, 3); }},
      {"presses, motion and other buttons do nothing", nullptr,
       {Mouse{.x = 3, .y = 5, .button = MouseButton::left}, Mouse{.x = 3, .y = 5, .button = MouseButton::left,
                                                                   .action = MouseAction::motion},
        Mouse{.x = 3, .y = 5, .button = MouseButton::right, .action = MouseAction::release}},
       [](const Model& m, const Cmd&) { EXPECT_EQ(m.cursor, 0); }},
      {"the wheel moves like the arrows", nullptr,
       {wheel(MouseButton::wheelDown), wheel(MouseButton::wheelDown), wheel(MouseButton::wheelUp),
        wheel(MouseButton::wheelLeft)},
       [](const Model& m, const Cmd&) { EXPECT_EQ(m.cursor, 1); }},
      {"with the filter prompt open the wheel still moves", [](Model& m) { m.filtering = true; },
       {wheel(MouseButton::wheelDown)}, [](const Model& m, const Cmd&) { EXPECT_EQ(m.cursor, 1); }},
      {"a waiting question blocks the mouse", [](Model& m) { m.confirm = Question::run; },
       {wheel(MouseButton::wheelDown), released(13, 2)},
       [](const Model& m, const Cmd&) {
         EXPECT_EQ(m.cursor, 0);
         EXPECT_EQ(m.tab, 0);
       }},
      {"the help blocks the mouse", [](Model& m) { m.showHelp = true; }, {released(3, 5)},
       [](const Model& m, const Cmd&) { EXPECT_EQ(m.cursor, 0); }},
      {"the organisation picker blocks the mouse", [](Model& m) { m.orgs.open = true; }, {released(3, 5)},
       [](const Model& m, const Cmd&) { EXPECT_EQ(m.cursor, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = projectsWithAllRows();
    if (c.setUp) c.setUp(m);
    Cmd last;
    for (const Mouse& ev : c.events) {
      Step step = update(std::move(m), ev);
      m = std::move(step.model);
      last = std::move(step.cmd);
    }
    c.check(m, last);
  }
}

TEST(Mouse, TheWheelScrollsTheLogsAndClicksInTheAppBodyDoNothing) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  mouse(m, wheel(MouseButton::wheelUp));
  mouse(m, wheel(MouseButton::wheelUp));
  mouse(m, wheel(MouseButton::wheelDown));
  EXPECT_EQ(m.scroll, 1);
  EXPECT_TRUE(click(m, 3, 8).empty());
  EXPECT_EQ(m.screen, Screen::app);
}

TEST(Copy, TakesWhatTheScreenAndTabShow) {
  struct Case {
    std::string name;
    std::function<void(Model&)> setUp;
    std::string copied;
  };
  const std::vector<Case> cases{
      {"the project under the cursor, clamped", [](Model& m) { m.cursor = 9; }, "docs"},
      {"the project among those that pass the filter", [](Model& m) { m.filter = "blo"; }, "blog"},
      {"the app of the All apps row", [](Model& m) { m.tab = 1, m.cursor = 1; }, "db"},
      {"the key of the selected data row",
       [](Model& m) {
         onDataTab(m);
         m.vw.cursor = 1;
       },
       "b"},
      {"a data row without a key falls back to the project",
       [](Model& m) {
         onDataTab(m);
         m.vw.cursor = 2;
       },
       "shop"},
      {"the app under the cursor",
       [](Model& m) {
         m.screen = Screen::apps;
         m.apps = {client::Deployment{.appName = "api"}, client::Deployment{.appName = "worker"}};
         m.cursor = 1;
       },
       "worker"},
      {"the open app's address",
       [](Model& m) {
         m.screen = Screen::app;
         m.app = client::Deployment{.appName = "web", .hostname = "web.example"};
       },
       "https://web.example"},
      {"the open app's name without an address",
       [](Model& m) {
         m.screen = Screen::app;
         m.app = client::Deployment{.appName = "web"};
       },
       "web"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = projectsWithAllRows();
    std::vector<std::string> clipboard;
    m.opt.copy = [&clipboard](const std::string& text) { clipboard.push_back(text); };
    c.setUp(m);
    m = testing::apply(std::move(m), {testing::press("y")});
    EXPECT_EQ(clipboard, std::vector<std::string>{c.copied});
    EXPECT_EQ(m.notice, "Copied " + c.copied);
    EXPECT_EQ(m.err, nullptr);
  }
}

TEST(Copy, SaysWhenThereIsNothingToCopyOrTheClipboardFails) {
  Model m = projectsWithAllRows();
  m.projects.clear();
  m.opt.copy = [](const std::string&) {};
  copy(m);
  ASSERT_NE(m.err, nullptr);
  EXPECT_EQ(m.err->message(), "nothing to copy");

  Model unset = projectsWithAllRows();
  copy(unset);
  ASSERT_NE(unset.err, nullptr);
  EXPECT_EQ(unset.err->message(), "nothing to copy");

  Model failing = projectsWithAllRows();
  failing.opt.copy = [](const std::string&) { throw Error("terminal gone"); };
  failing.notice = "Live logs ended";
  copy(failing);
  ASSERT_NE(failing.err, nullptr);
  EXPECT_EQ(failing.err->message(), "copy: terminal gone");
  EXPECT_EQ(failing.notice, "Live logs ended");
}

}  // namespace
}  // namespace vorn::tui
