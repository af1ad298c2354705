/*
 * Checks the lines that renderView draws for a ViewState: a table with header, marker and window,
 * or plain text, errors and notices. Each test builds a model with secretsTab, may then change its
 * filter, cursor or loading flag, and compares the lines without their attributes.
 */
#include <gtest/gtest.h>

#include "tui/draw/layout.h"
#include "tui/models.h"
#include "tui/terminal/cells.h"
#include "tui/views/data_view.h"

namespace vorn::testing {
namespace {

using tui::Lines;
using tui::ViewRow;
using tui::ViewState;

// The apps screen of "shop" on its Secrets tab, showing the view state.
tui::Model secretsTab(ViewState vw, int height = 30) {
  tui::Model m = sizedModel(100, height);
  m.screen = tui::Screen::apps;
  m.project = project("shop");
  m.tab = 2;  // Secrets
  m.vw = std::move(vw);
  return m;
}

std::vector<ViewRow> numberedRows(int count) {
  std::vector<ViewRow> rows;
  for (int i = 0; i < count; ++i) rows.push_back({"row " + std::to_string(i), std::to_string(i), ""});
  return rows;
}

TEST(DataView, DrawsTheHeaderAndMarksTheSelectedRow) {
  // The cursor counts from 0, so 1 selects the second row. Header and unselected rows are indented
  // by two cells, the width of the marker.
  tui::Model m = secretsTab({.name = "Secrets", .header = "NAME  UPDATED", .rows = numberedRows(3), .cursor = 1});
  EXPECT_EQ(plainLines(tui::renderView(m)), (std::vector<std::string>{"  NAME  UPDATED", "  row 0", "› row 1", "  row 2"}));
  // A filter that matches no row leaves the header standing above a notice.
  m.filter = "nothing";
  EXPECT_EQ(plainLines(tui::renderView(m)), (std::vector<std::string>{"  NAME  UPDATED", "  no match"}));
  // The filter leaves one row: it is the one selected, whatever the cursor says.
  m.filter = "row 2";
  m.vw.cursor = 2;
  EXPECT_EQ(plainLines(tui::renderView(m)), (std::vector<std::string>{"  NAME  UPDATED", "› row 2"}));
}

TEST(DataView, AWindowOfRowsEndsWithTheSelectedOne) {
  tui::Model m = secretsTab({.name = "Secrets", .header = "NAME", .rows = numberedRows(40), .cursor = 20});
  const int room = tui::room(m);
  // With more room the window could still begin at row 0 or 1, and the test would say little about
  // scrolling.
  ASSERT_LT(room, 20);
  std::vector<std::string> lines = plainLines(tui::renderView(m));
  ASSERT_EQ(lines.size(), static_cast<size_t>(room) + 1);
  EXPECT_EQ(lines[1], "  row " + std::to_string(20 - room + 1));
  EXPECT_EQ(lines.back(), "› row 20");
  m.vw.cursor = 3;
  EXPECT_EQ(plainLines(tui::renderView(m))[4], "› row 3");
}

// An empty view stays blank while loading and says "Nothing here." afterwards, but text hidden by
// a filter gives no notice. A failed command shows its output rather than its error; the error's
// message appears where there is no text. Control characters are spelled out, so they cannot act
// on the terminal, and the tab becomes four blanks here.
TEST(DataView, PlainTextErrorsAndEmptyViews) {
  struct Case {
    const char* name;
    ViewState vw;
    std::string filter;
    bool loading;
    std::vector<std::string> want;
  } cases[] = {
      {"plain text under the filter", {.text = {"Project:  shop", "List:     allow"}}, "list", false,
       {"List:     allow"}},
      {"nothing loaded yet", {}, "", true, {}},
      {"nothing at all", {}, "", false, {"Nothing here."}},
      {"a filter hides all text", {.text = {"a"}}, "b", false, {}},
      {"a failed command's output", {.text = {"Error: boom"}, .err = std::make_shared<Error>("exit status 1")}, "",
       false, {"Error: boom"}},
      {"a failed table", {.err = std::make_shared<Error>("list secrets: forbidden")}, "", false,
       {"list secrets: forbidden"}},
      {"control characters from outside",
       {.header = "NAME\x1b[2J", .rows = {{"a\rb\tc", "a", ""}}},
       "",
       false,
       {"  NAME\\x1b[2J", "› a\\rb    c"}},
  };
  for (Case& c : cases) {
    // The view state is moved out of the case, which is why the loop takes cases by non-const
    // reference; the other fields stay usable.
    tui::Model m = secretsTab(std::move(c.vw));
    m.filter = c.filter;
    m.loading = c.loading;
    EXPECT_EQ(plainLines(tui::renderView(m)), c.want) << c.name;
  }
}

}  // namespace
}  // namespace vorn::testing
