/*
 * Checks how the terminal view divides its height: how many rows a list gets, which rows of a long
 * list are in the window, and what a frame gives up when it is too tall. The tests build a model
 * of a given size, then ask the layout functions directly or draw the whole frame through view and
 * read its rows back. Key presses go through update, because the window's position depends on
 * where it stood before, not on the cursor alone. The last test draws crowded screens at several
 * sizes and checks that the frame stays inside the terminal.
 */
#include "tui/draw/layout.h"

#include <gtest/gtest.h>

#include <functional>

#include "tui/loop/render.h"
#include "tui/loop/update.h"
#include "tui/models.h"
#include "tui/terminal/cells.h"

namespace vorn::testing {
namespace {

// Holds p0 to p19, more than the 13 rows a 200x20 terminal leaves for the list, so the window has
// to scroll. The cursor is stored as given, without a range check.
tui::Model manyProjects(int width, int height, int cursor) {
  tui::Model m = sizedModel(width, height);
  for (int i = 0; i < 20; ++i) m.projects.push_back(project("p" + std::to_string(i)));
  m.cursor = cursor;
  return m;
}

TEST(LayoutTest, TheWindowFollowsTheCursor) {
  struct Case {
    int cursor, count, rows, start;
  };
  const Case cases[] = {
      {0, 10, 5, 0},  {4, 10, 5, 0},  {5, 10, 5, 1},
      {9, 10, 5, 5},  {15, 10, 5, 5},  // a cursor past the end shows the last page
      {-3, 10, 5, 0}, {0, 0, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cursor " << c.cursor << " of " << c.count << " in " << c.rows);
    // Without an earlier position the start is the smallest one that shows the cursor: cursor 5 in
    // 5 rows gives 5 - 5 + 1 = 1. It is held between 0 and count - rows, so cursor 15 of 10 still
    // gives 5 and a negative cursor gives 0.
    EXPECT_EQ(tui::windowStart(c.cursor, c.count, c.rows), c.start);
  }
}

TEST(LayoutTest, ListsGetWhatTheKeyHelpAsDrawnLeaves) {
  // Wide: two help lines; narrow: the help wraps to six.
  EXPECT_EQ(tui::listRoom(manyProjects(200, 20, 0)), 20 - 5 - 2);
  EXPECT_EQ(tui::listRoom(manyProjects(30, 20, 0)), 20 - 5 - 6);
  tui::Model withStatus = manyProjects(200, 20, 0);
  withStatus.notice = "Copied p0";
  // A notice makes the status line appear, and its row comes out of the list: 12 rows instead of
  // 13.
  EXPECT_EQ(tui::listRoom(withStatus), 20 - 5 - 2 - 1);
  tui::Model allApps = manyProjects(200, 20, 0);
  allApps.tab = 1;
  EXPECT_EQ(tui::listRoom(allApps), 20 - 5 - 2 - 1);
  // Four rows are fewer than the fixed parts need, yet the room never drops below one, so the
  // selected row still has a place.
  EXPECT_EQ(tui::listRoom(manyProjects(200, 4, 0)), 1);

  tui::Model app = sizedModel(200, 30);
  app.screen = tui::Screen::app;
  // The 16 is 14 fixed rows and two lines of key help, which is why the narrow case below
  // subtracts 14 and 8.
  EXPECT_EQ(tui::room(app), 30 - 16);
  app.width = 40;  // the app screen's help takes eight lines here
  EXPECT_EQ(tui::room(app), 30 - 14 - 8);
  app.height = 20;
  // 20 - 14 - 8 would be -2; the app screen's room has a floor of 5, where a list's floor is 1.
  EXPECT_EQ(tui::room(app), 5);
}

// The window of a list moves only when the cursor would leave it, so that
// a row stays where it was drawn while the cursor moves inside the window.
TEST(LayoutTest, TheWindowMovesOnlyWhenTheCursorLeavesIt) {
  struct Step {
    const char* name;
    const char* key;
    int times;
    int cursor;
    // First visible project after the step. The steps share one model, so each expectation builds
    // on the row before it and their order matters.
    int top;
  };
  // 20 projects in a window of 13 rows.
  const Step steps[] = {
      {"down inside the first page", "j", 12, 12, 0},
      {"down past its bottom", "j", 7, 19, 7},
      {"back up inside the window", "k", 5, 14, 7},
      {"up past its top", "k", 10, 4, 4},
      {"down inside again", "j", 12, 16, 4},
  };
  tui::Model m = manyProjects(200, 20, 0);
  ASSERT_EQ(tui::listRoom(m), 13);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Each press must go through update with the model handed on, since the window's top is
    // carried from one state to the next. The same cursor can belong to different tops: 14 is
    // shown with top 7 here, though a window placed afresh would start at 2.
    for (int i = 0; i < step.times; ++i) m = tui::update(std::move(m), tui::Key{.text = step.key, .stroke = step.key}).model;
    EXPECT_EQ(m.cursor, step.cursor);
    EXPECT_EQ(tui::windowTop(m), step.top);
    tui::Frame frame = tui::view(m);
    for (int n = 0; n < 13; ++n) {
      // The list starts at frame row 4. Cutting at the first 'p' drops the cursor mark or the
      // indent before the name, so the selected row and the others compare alike.
      std::string row = tui::plainText(frame[static_cast<size_t>(4 + n)]);
      EXPECT_EQ(row.substr(row.find('p')), "p" + std::to_string(step.top + n));
    }
    // The mark has to be on the cursor's own row: with cursor 14 and top 7 that is frame row 4 +
    // 14 - 7 = 11.
    EXPECT_EQ(tui::plainText(frame[static_cast<size_t>(4 + step.cursor - step.top)]), "› p" + std::to_string(step.cursor));
  }

  // A window left part empty (a shorter list, a taller screen) comes back up.
  m.projects.resize(15);
  // The top was 4, but 15 projects in 13 rows allow at most 15 - 13 = 2. The cursor is still 16
  // here, past the end of the shortened list.
  EXPECT_EQ(tui::windowTop(m), 2);
  m.height = 40;
  // At height 40 all 15 projects fit, so nothing may stay scrolled off the top.
  EXPECT_EQ(tui::windowTop(m), 0);
}

// Blocks as the frame stacks them: header, blank, body, blank, status line,
// key help.
TEST(LayoutTest, TooTallFramesGiveUpTheBodyThenBlanksHeadingsAndHelpButNeverTheStatusLine) {
  using tui::Block;
  using tui::BodyKept;
  using tui::Yield;
  struct Case {
    const char* name;
    // Rows the frame may use; 0 stands for a size not known yet and turns the trimming off.
    int height;
    // Which end of the body survives when it shrinks: first keeps its opening rows, last its
    // closing ones.
    BodyKept kept;
    tui::Lines want;
  };
  const Case cases[] = {
      {"room for all", 11, BodyKept::first, {"h", "", "1", "2", "3", "", "status", "help", "more 1", "more 2"}},
      {"no height yet", 0, BodyKept::last, {"h", "", "1", "2", "3", "", "status", "help", "more 1", "more 2"}},
      {"the body shrinks from its end", 8, BodyKept::first, {"h", "", "1", "", "status", "help", "more 1", "more 2"}},
      {"the body shrinks from its start", 8, BodyKept::last, {"h", "", "3", "", "status", "help", "more 1", "more 2"}},
      {"then the blank rows go", 6, BodyKept::last, {"h", "3", "status", "help", "more 1", "more 2"}},
      {"then the header", 5, BodyKept::last, {"3", "status", "help", "more 1", "more 2"}},
      {"then the key help after its first line", 3, BodyKept::last, {"3", "status", "help"}},
      {"then the body's last row", 2, BodyKept::last, {"status", "help"}},
      {"lower still, the end goes", 1, BodyKept::last, {"status"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Block> blocks{
        {{"h"}, Yield::heading}, tui::gap(),       {{"1", "2", "3"}, Yield::body, c.kept},
        tui::gap(),              {{"status"}},     {{"help"}},
        {{"more 1", "more 2"}, Yield::moreHelp},
    };
    // The blocks add up to 10 rows. At height 8 two of the three body rows go and one is kept, and
    // that one outlasts the blanks, the header and the extra help.
    EXPECT_EQ(tui::joinShown(blocks, tui::fitBlocks(blocks, c.height)), c.want);
  }
}

class LayoutBoundsTest : public LocalTimeTest {};

TEST_F(LayoutBoundsTest, AFrameNeverExceedsTheTerminal) {
  const std::string longName(300, 'n');
  const std::vector<std::function<void(tui::Model&)>> screens = {
      [&](tui::Model& m) {
        for (int i = 0; i < 200; ++i) m.projects.push_back(project(longName + std::to_string(i)));
        m.cursor = 150;
        m.err = std::make_shared<Error>(longName);
      },
      [&](tui::Model& m) {
        m.screen = tui::Screen::apps;
        m.project = project(longName);
        for (int i = 0; i < 200; ++i) m.apps.push_back(deployment("a" + std::to_string(i), "running", longName));
        m.cursor = 199;
      },
      [&](tui::Model& m) {
        m.tab = 1;
        for (int i = 0; i < 200; ++i) m.all.push_back({project(longName), deployment("a", "dead", longName)});
        m.cursor = 100;
      },
      [&](tui::Model& m) {
        m.screen = tui::Screen::app;
        m.app = deployment(longName, "running", longName);
        for (int i = 0; i < 500; ++i)
          m.log.lines.push_back(logLine("2026-12-07T07:00:01Z", "r" + std::to_string(i % 3), longName));
        m.log.search = longName;
        m.scroll = 40;
      },
      [&](tui::Model& m) {
        m.screen = tui::Screen::app;
        m.tab = 1;
        for (int i = 0; i < 100; ++i) m.events.push_back({.action = longName, .createdAt = "2026-12-07T07:00:01Z"});
      },
      [](tui::Model& m) { m.showHelp = true; },
  };
  const std::pair<int, int> sizes[] = {{10, 3}, {20, 8}, {30, 11}, {80, 24}, {200, 60}};
  for (size_t s = 0; s < screens.size(); ++s) {
    for (auto [width, height] : sizes) {
      SCOPED_TRACE(::testing::Message() << "screen " << s << " at " << width << "x" << height);
      tui::Model m = sizedModel(width, height);
      // The screens are filled after the size is set, with 300-character names and far more rows
      // than fit, so both limits are put under pressure.
      screens[s](m);
      tui::Frame frame = tui::view(m);
      EXPECT_LE(frame.size(), static_cast<size_t>(height));
      // Width is counted in terminal cells, not bytes, as marks such as "›" take several bytes but
      // one cell.
      for (const std::string& line : frame) EXPECT_LE(tui::cellWidth(line), width) << line;
    }
  }
}

}  // namespace
}  // namespace vorn::testing
