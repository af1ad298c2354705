/*
 * Checks which log lines viewLogs shows for a scroll position and a height, and when it adds a
 * replica column, a badge line or a note about newer lines.
 */
#include <gtest/gtest.h>

#include "tui/models.h"
#include "tui/terminal/cells.h"
#include "tui/views/app_view.h"
#include "tui/views/logs.h"

namespace vorn::testing {
namespace {

class LogsTest : public LocalTimeTest {};

tui::Model withLines(int count, int height) {
  tui::Model m = sizedModel(0, height);
  m.screen = tui::Screen::app;
  // All lines have the same time, so the number in the text is what tells them apart.
  for (int i = 1; i <= count; ++i) m.log.lines.push_back(logLine("2026-12-07T07:00:00Z", "", std::to_string(i)));
  return m;
}

TEST_F(LogsTest, TheWindowEndsScrollLinesAboveTheNewest) {
  struct Case {
    int lines, scroll, height;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {3, 0, 21, {"08:00:00 1", "08:00:00 2", "08:00:00 3"}},
      {3, 2, 21, {"08:00:00 1", "… 2 newer lines below"}},
      {3, 10, 21, {"08:00:00 1", "… 2 newer lines below"}},
      {0, 0, 21, {"No logs."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lines << " lines scrolled " << c.scroll);
    tui::Model m = withLines(c.lines, c.height);
    m.scroll = c.scroll;
    EXPECT_EQ(plainLines(tui::viewLogs(m, 0)), c.want);
  }
  tui::Model hundred = withLines(100, 40);  // room 24
  tui::Lines lines = tui::viewLogs(hundred, 0);
  ASSERT_EQ(lines.size(), 24u);
  // With 24 rows for 100 lines the first one shown is 100 - 24 + 1 = 77.
  EXPECT_EQ(tui::plainText(lines.front()), "08:00:00 77");
  EXPECT_EQ(tui::plainText(lines.back()), "08:00:00 100");
}

TEST_F(LogsTest, AReplicaColumnOnlyOnceTwoReplicasWroteAndBadgesSayWhatIsShown) {
  tui::Model m = sizedModel(0, 30);
  m.screen = tui::Screen::app;
  m.log.lines = {logLine("2026-12-07T07:00:01Z", "0123456789abcdef", "one"),
                 logLine("2026-12-07T07:00:02Z", "", "two")};
  // A line without a replica does not count as a second one, so there is no column yet.
  EXPECT_EQ(plainLines(tui::viewLogs(m, 0)), (std::vector<std::string>{"08:00:01 one", "08:00:02 two"}));

  m.log.lines.push_back(logLine("2026-12-07T07:00:03Z", "fedcba9876543210", "three"));
  m.log.replica = "0123456789abcdef";
  m.log.search = "timeout";
  // The chosen replica hides the other lines, and its name is cut to eight characters. The search
  // word does not: "one" stays although it lacks "timeout".
  EXPECT_EQ(plainLines(tui::viewLogs(m, 0)),
            (std::vector<std::string>{"search \"timeout\" in the last 7 days · replica 01234567  (esc clears)",
                                      "08:00:01 01234567 one"}));
  m.log.replica.clear();  // a line without a replica gets an empty one
  EXPECT_EQ(tui::plainText(tui::viewLogs(m, 0)[2]), "08:00:02  two");
}

}  // namespace
}  // namespace vorn::testing
