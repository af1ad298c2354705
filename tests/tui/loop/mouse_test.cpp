/*
 * Checks how mouse events act on the screens, and what the copy key takes from them. Events go
 * through update() as keys do, built by hand or decoded from terminal bytes, and a click's row
 * must lead to the entry that view() draws there. A first click selects and a second one opens,
 * which works only while the list window stays still between them. The copy tests put a recorder
 * or a failing function in opt.copy and compare the text, the notice and the error.
 */
#include "tui/loop/mouse.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tui/keys/copy.h"
#include "tui/loop/render.h"
#include "tui/model_fixture.h"
#include "tui/state/visible.h"
#include "tui/terminal/cells.h"
#include "tui/terminal/input_decoder.h"

namespace vorn::tui {
namespace {

using testing::appScreen;
using testing::FakeAPI;
using testing::leaves;
using testing::startModel;

// A click takes effect when the left button is released, so a press and its release count once. x
// and y count from 0.
Mouse released(int x, int y) { return Mouse{.x = x, .y = y, .button = MouseButton::left, .action = MouseAction::release}; }
// No position is given, since the wheel moves the cursor or the logs wherever the pointer is.
Mouse wheel(MouseButton direction) { return Mouse{.button = direction}; }

Model projectsWithAllRows() {
  Model m = startModel(std::make_shared<FakeAPI>());
  // The size fixes where things are drawn: the tab line on row 2 and the three projects on rows 4
  // to 6. All apps has two rows, as "docs" has no app.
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
  // Tabs 0 and 1 are the project list and All apps.
  m.tab = 2;
  // The third row has no key, so copying from it has to fall back to the project.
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
    // Gets the model after all events, but the Cmd of the last event alone.
    std::function<void(const Model&, const Cmd&)> check;
  };
  // The project list starts on row 4, so a click on row 5 means index 1. All apps and the data
  // tabs have a header on row 4, which shifts their entries down by one: row 6 is index 1 there,
  // and row 8 would be index 3, past the three data rows.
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
         // The cursor starts on 0, so the click goes to the row of index 1; on row 4 a click that
         // did nothing would look the same.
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
         // With ten rows and the cursor on 6, the window holds 3 to 6 on screen rows 5 to 8. The
         // click on row 5 therefore means 3; counted from the top of the list it would be 0.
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
      {"with the log-search prompt open a click still selects", [](Model& m) { m.log.searching = true; },
       {released(3, 5)}, [](const Model& m, const Cmd&) { EXPECT_EQ(m.cursor, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = projectsWithAllRows();
    // A case with nullptr holds an empty std::function, and calling one throws
    // std::bad_function_call.
    if (c.setUp) c.setUp(m);
    Cmd last;
    for (const Mouse& ev : c.events) {
      // The model is moved into update() and comes back in the step, so m must be assigned again
      // before the next event.
      Step step = update(std::move(m), ev);
      m = std::move(step.model);
      last = std::move(step.cmd);
    }
    c.check(m, last);
  }
}

// Under each mode that takes the keys, two clicks on a row, a click on a
// tab and the wheel reach nothing drawn beneath it.
TEST(Mouse, EveryModeThatTakesTheKeysTakesTheMouse) {
  const std::pair<std::string, std::function<void(Model&)>> modes[] = {
      {"help", [](Model& m) { m.showHelp = true; }},
      {"activity", [](Model& m) { m.showActivity = true; }},
      {"organisation picker", [](Model& m) { m.orgs.open = true; }},
      {"palette", [](Model& m) { m.pal.open = true; }},
      {"line editor", [](Model& m) { m.pal = Palette{.open = true, .editing = true}; }},
      {"question", [](Model& m) { m.confirm = Question::run; }},
  };
  // With no mode open, each of these gestures changes the model, as the test above shows. If
  // nothing changes here, it is the mode that held it back.
  const std::pair<std::string, std::vector<Mouse>> gestures[] = {
      {"two clicks on a row", {released(3, 5), released(3, 5)}},
      {"a click on a tab", {released(13, 2)}},
      {"the wheel", {wheel(MouseButton::wheelDown)}},
  };
  for (const auto& [mode, openMode] : modes) {
    for (const auto& [gesture, events] : gestures) {
      SCOPED_TRACE(mode + ", " + gesture);
      Model m = projectsWithAllRows();
      openMode(m);
      for (const Mouse& ev : events) {
        Step step = update(std::move(m), ev);
        m = std::move(step.model);
        // Checked after each event, so that a Cmd from the first of two clicks is not missed.
        EXPECT_TRUE(step.cmd.empty());
      }
      EXPECT_EQ(m.screen, Screen::projects);
      EXPECT_EQ(m.tab, 0);
      EXPECT_EQ(m.cursor, 0);
    }
  }
}

// The first word of a list row drawn on row y, without its marker.
std::string nameDrawnOn(const Model& m, int y) {
  // The styling is taken off first, so that the marker stands at the very start of the text. y
  // counts from 0, as in Mouse.
  std::string row = plainText(view(m).at(static_cast<size_t>(y)));
  // The marker differs in bytes though not in width: "› " takes four bytes in UTF-8, the two
  // blanks of an unselected row take two. Cutting a fixed number would leave part of the marker or
  // eat into the name.
  row = row.substr(row.starts_with("› ") ? std::string("› ").size() : 2);
  return row.substr(0, row.find(' '));
}

// A left click as the terminal reports it (SGR, counted from 1), through
// the decoder and the update.
Model clickedAt(Model m, int x, int y) {
  InputDecoder decoder;
  const std::string at = std::to_string(x + 1) + ";" + std::to_string(y + 1);
  // Button 0 is the left one; the final M reports its press and the final m its release. Both go
  // through update(), as they would from a terminal, and the press must change nothing.
  for (InputEvent& event : decoder.feed("\x1b[<0;" + at + "M\x1b[<0;" + at + "m")) {
    // std::get throws if the bytes were decoded as something other than a mouse event, which fails
    // the test.
    m = update(std::move(m), std::get<Mouse>(event)).model;
  }
  return m;
}

// In a list scrolled past its first page, the first click on a row selects
// the row drawn there and the second opens it: the window does not move
// under the pointer.
TEST(Mouse, TwoClicksOnARowOfAScrolledListOpenIt) {
  struct Case {
    std::string name;
    std::function<void(Model&)> setUp;
    // The name of what was opened, or "" while the list is still on the screen.
    std::function<std::string(const Model&)> opened;
  };
  const std::vector<Case> cases{
      {"projects",
       [](Model& m) {
         for (int i = 0; i < 30; ++i) m.projects.push_back({.id = "p" + std::to_string(i), .name = "p" + std::to_string(i)});
       },
       [](const Model& m) { return m.screen == Screen::apps ? m.project.name : ""; }},
      {"apps",
       [](Model& m) {
         m.screen = Screen::apps;
         m.project = {.id = "p1", .name = "shop"};
         for (int i = 0; i < 30; ++i) m.apps.push_back({.appName = "a" + std::to_string(i)});
       },
       [](const Model& m) { return m.screen == Screen::app ? m.app.appName : ""; }},
      {"All apps",
       [](Model& m) {
         m.tab = 1;
         for (int i = 0; i < 30; ++i) {
           const std::string n = std::to_string(i);
           m.all.push_back({.project = {.id = "p" + n, .name = "p" + n}, .app = {.appName = "a" + n}});
         }
       },
       [](const Model& m) { return m.screen == Screen::app ? m.project.name : ""; }},
  };
  for (const Case& c : cases) {
    for (int y : {5, 7, 8}) {  // above the cursor, which is drawn on row 9
      SCOPED_TRACE(c.name + " row " + std::to_string(y));
      Model m = startModel(std::make_shared<FakeAPI>());
      m.width = 100;
      m.height = 14;
      m.loading = false;
      c.setUp(m);
      // Twenty steps down a list of thirty or more, on a screen of 14 lines, move the window off
      // its first page.
      m = testing::apply(std::move(m), testing::presses(std::vector<std::string>(20, "j")));
      // The name is read from the drawn screen and not worked out from the cursor, so the test
      // does not lean on the window arithmetic it checks.
      const std::string drawn = nameDrawnOn(m, y);
      m = clickedAt(std::move(m), 5, y);
      EXPECT_EQ(c.opened(m), "");
      // The marker must appear on the very row clicked. If selecting moved the window, another
      // entry would lie under the pointer and the second click would hit that one.
      EXPECT_EQ(plainText(view(m).at(static_cast<size_t>(y))).substr(0, std::string("› ").size() + drawn.size()),
                "› " + drawn);
      m = clickedAt(std::move(m), 5, y);
      EXPECT_EQ(c.opened(m), drawn);
    }
  }

  // A data view's rows are selected alike; a second click does no more.
  Model m = projectsWithAllRows();
  m.height = 14;
  onDataTab(m);
  // Counting from 3 continues the three rows of onDataTab(), so there are thirty in all. Text and
  // key are alike, which lets the drawn name be compared with rowKey() below.
  for (int i = 3; i < 30; ++i) m.vw.rows.push_back(ViewRow{.text = "r" + std::to_string(i), .key = "r" + std::to_string(i)});
  m = testing::apply(std::move(m), testing::presses(std::vector<std::string>(20, "j")));
  const std::string drawn = nameDrawnOn(m, 7);
  for (int clicks = 0; clicks < 2; ++clicks) m = clickedAt(std::move(m), 5, 7);
  EXPECT_EQ(rowKey(m), drawn);
  // The same name on row 7 after two clicks shows that the window has not moved here either.
  EXPECT_EQ(nameDrawnOn(m, 7), drawn);
  EXPECT_EQ(m.screen, Screen::projects);
}

TEST(Mouse, TheWheelScrollsTheLogsAndClicksInTheAppBodyDoNothing) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  mouse(m, wheel(MouseButton::wheelUp));
  mouse(m, wheel(MouseButton::wheelUp));
  mouse(m, wheel(MouseButton::wheelDown));
  // Up adds one and down takes one away: 0 + 1 + 1 - 1 = 1.
  EXPECT_EQ(m.scroll, 1);
  // click() is called directly, so the empty Cmd is the answer of the click handling itself.
  EXPECT_TRUE(click(m, 3, 8).empty());
  EXPECT_EQ(m.screen, Screen::app);
}

TEST(Copy, TakesWhatTheScreenAndTabShow) {
  struct Case {
    std::string name;
    std::function<void(Model&)> setUp;
    // The exact text expected on the clipboard. A cursor of 9 over three projects is clamped to
    // index 2, "docs". Under the filter "blo" index 0 is "blog", although the full list has "shop"
    // there.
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
         // This row's key is empty, so the copy goes on to the project under m.cursor, which is
         // still 0: "shop".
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
    // "y" copies because no question is open; with one open the same key would be the answer to
    // it.
    m = testing::apply(std::move(m), {testing::press("y")});
    // Comparing the whole list also shows that the text was handed over once.
    EXPECT_EQ(clipboard, std::vector<std::string>{c.copied});
    EXPECT_EQ(m.notice, "Copied " + c.copied);
    EXPECT_EQ(m.err, nullptr);
  }
}

TEST(Copy, SaysWhenThereIsNothingToCopyOrTheClipboardFails) {
  Model m = projectsWithAllRows();
  // Without projects there is no entry left to clamp the cursor to, so copy() must report that
  // instead of reading the list.
  m.projects.clear();
  m.opt.copy = [](const std::string&) {};
  copy(m);
  ASSERT_NE(m.err, nullptr);
  EXPECT_EQ(m.err->message(), "nothing to copy");

  // The fixture sets no opt.copy. copy() has to notice this before the call, and it gives the same
  // message as for an empty list.
  Model unset = projectsWithAllRows();
  copy(unset);
  ASSERT_NE(unset.err, nullptr);
  EXPECT_EQ(unset.err->message(), "nothing to copy");

  Model failing = projectsWithAllRows();
  // The exception must not leave copy(): its text ends up in m.err behind "copy: ".
  failing.opt.copy = [](const std::string&) { throw Error("terminal gone"); };
  // An earlier notice shows that a failed copy neither claims "Copied" nor wipes what was there.
  failing.notice = "Live logs ended";
  copy(failing);
  ASSERT_NE(failing.err, nullptr);
  EXPECT_EQ(failing.err->message(), "copy: terminal gone");
  EXPECT_EQ(failing.notice, "Live logs ended");
}

}  // namespace
}  // namespace vorn::tui
