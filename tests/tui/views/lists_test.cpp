#include <gtest/gtest.h>

#include "tui/models.h"
#include "tui/terminal/cells.h"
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
  m.apps[1].memoryMB = 123456;
  m.cursor = 1;
  EXPECT_EQ(plainLines(tui::viewApps(m)),
            (std::vector<std::string>{"  web                      app      running    1 CPU   512 MB  web.acme.example",
                                      "› worker                   job      unknown    1 CPU 123456 MB"}));
}

TEST(ListsTest, TheAppSummaryLeavesOutWhatIsNotKnown) {
  tui::Model m = sizedModel(80, 24);
  m.screen = tui::Screen::app;
  m.app = deployment("web", "");
  std::vector<std::string> lines = plainLines(tui::viewApp(m));
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"Status   unknown", "Image    registry.example/acme/web:1.4",
                                      "Size     1 CPU, 512 MB, replicas 1 to 3", "", "No logs."}));
}

}  // namespace
}  // namespace vorn::testing
