/*
 * Checks the lists of projects and apps and the summary of one app. Most checks compare plain
 * lines from the view functions; the selection test also draws them through a ScreenWriter into a
 * TerminalScreen, since the colour of each cell can be judged only after the terminal has applied
 * the sequences. The model's screen and tab are set to match the view called.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tui/models.h"
#include "tui/terminal/cells.h"
#include "tui/terminal/screen_writer.h"
#include "tui/terminal_screen.h"
#include "tui/views/app_view.h"
#include "tui/views/lists.h"

namespace vorn::testing {
namespace {

TEST(ListsTest, EmptyListsSayWhyOnlyOnceLoadingHasEnded) {
  tui::Model m = sizedModel(80, 24);
  m.loading = true;
  EXPECT_TRUE(tui::viewProjects(m).empty());
  m.screen = tui::Screen::apps;
  EXPECT_TRUE(tui::viewApps(m).empty());
  m.screen = tui::Screen::projects;
  m.tab = 1;
  EXPECT_EQ(tui::viewAll(m).size(), 1u);  // the header alone

  m.loading = false;
  // There is a project, but the filter hides it, and the list gives the same notice as if there
  // were none.
  m.projects = {project("shop")};
  m.filter = "nothing like it";
  m.tab = 0;
  EXPECT_EQ(plainLines(tui::viewProjects(m)), std::vector<std::string>{"No projects."});
  m.screen = tui::Screen::apps;
  EXPECT_EQ(plainLines(tui::viewApps(m)), std::vector<std::string>{"No apps in this project."});
  m.screen = tui::Screen::projects;
  m.tab = 1;
  EXPECT_EQ(plainLines(tui::viewAll(m)).back(), "  No apps.");
}

TEST(ListsTest, AppRowsLineUpWhateverTheirStatusColour) {
  tui::Model m = sizedModel(120, 24);
  m.screen = tui::Screen::apps;
  m.apps = {deployment("web", "running", "web.acme.example"), deployment("worker", "")};
  m.apps[1].kind = "job";
  // Six digits are one more than the memory column holds: the number is not cut, and MB moves one
  // cell to the right.
  m.apps[1].memoryMB = 123456;
  m.cursor = 1;
  // An empty status reads "unknown", and a row without a host name ends after its memory.
  EXPECT_EQ(plainLines(tui::viewApps(m)),
            (std::vector<std::string>{"  web                      app      running    1 CPU   512 MB  web.acme.example",
                                      "› worker                   job      unknown    1 CPU 123456 MB"}));
}

// Every cell of the selected row in the selection's colours, the status and
// host name too; the other rows keep theirs.
TEST(ListsTest, TheSelectedRowIsWhollyInTheSelectionsColours) {
  constexpr int64_t kWhite = 0xFFFFFF, kPurple = 0x7C3AED, kGreen = 0x22C55E;
  tui::Model m = sizedModel(120, 24);
  m.apps = {deployment("web", "running", "web.acme.example"), deployment("api", "running", "api.acme.example")};
  // The same two apps in both lists, so that cursor 1 selects "api" in either.
  m.all = {{project("shop"), m.apps[0]}, {project("shop"), m.apps[1]}};
  m.cursor = 1;
  struct Case {
    const char* name;
    tui::Screen screen;
    int tab;
    std::function<tui::Lines(const tui::Model&)> view;
    int firstRow;  // of the list, below its header
  } cases[] = {{"apps", tui::Screen::apps, 0, tui::viewApps, 0},
               {"all apps", tui::Screen::projects, 1, tui::viewAll, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.screen = c.screen;
    m.tab = c.tab;
    TerminalScreen screen(120, 4);
    screen.write(tui::ScreenWriter(tui::ColourDepth::trueColour).update(c.view(m), {120, 4}));
    const int selected = c.firstRow + 1;
    const std::string shown = screen.rows()[static_cast<size_t>(selected)];
    // Makes sure that the right row is examined before its cells are judged.
    ASSERT_NE(shown.find("api.acme.example"), std::string::npos) << shown;
    std::string otherLooks;  // the columns that are not in the selection's colours
    // Counts cells rather than bytes, as the marker › has three bytes in one cell. Blanks at the
    // end of the row are dropped by rows() and not checked.
    for (int column = 0; column < tui::cellWidth(shown); ++column) {
      CellLook look = screen.look(selected, column);
      // Collecting the columns lets one failure show every cell that is off, instead of stopping
      // at the first.
      if (!(look.bold && look.fg == kWhite && look.bg == kPurple)) otherLooks += " " + std::to_string(column);
    }
    EXPECT_EQ(otherLooks, "") << shown;
    const std::string other = screen.rows()[static_cast<size_t>(c.firstRow)];  // ASCII: a byte per cell
    EXPECT_EQ(screen.look(c.firstRow, static_cast<int>(other.find("running"))).fg, kGreen)
        << "an unselected row keeps its status colour: " << other;
  }
}

TEST(ListsTest, TheAppSummaryLeavesOutWhatIsNotKnown) {
  tui::Model m = sizedModel(80, 24);
  m.screen = tui::Screen::app;
  m.app = deployment("web", "");
  std::vector<std::string> lines = plainLines(tui::viewApp(m));
  // Without a host name there is no line for it between these. The comparison covers the first
  // five lines, down to the log part.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"Status   unknown", "Image    registry.example/acme/web:1.4",
                                      "Size     1 CPU, 512 MB, replicas 1 to 3", "", "No logs."}));
}

}  // namespace
}  // namespace vorn::testing
