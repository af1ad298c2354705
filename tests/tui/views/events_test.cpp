/*
 * Checks the event lines of an app: their columns and colours, then what the filter and the scroll
 * position leave of them.
 */
#include <gtest/gtest.h>

#include "tui/draw/style.h"
#include "tui/models.h"
#include "tui/terminal/cells.h"
#include "tui/views/events.h"

namespace vorn::testing {
namespace {

// The expected times are one hour ahead of the UTC times in the model, so they hold only in the
// fixture's local zone.
class EventsTest : public LocalTimeTest {};

TEST_F(EventsTest, ListsTheEventsThatPassTheFilterFromScroll) {
  tui::Model m = sizedModel(0, 24);
  m.screen = tui::Screen::app;
  m.tab = 1;
  m.events = {{.action = "restart",
               .outcome = "succeeded",
               .detail = "manual",
               .actor = "ann",
               .createdAt = "2026-12-07T07:00:00Z"},
              {.action = "scale", .outcome = "Pending", .createdAt = "yesterday"},
              {.action = "stop", .outcome = "failed", .createdAt = "2026-12-07T09:30:00.5Z"}};
  tui::Lines lines = tui::viewEvents(m);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "2026-12-07 08:00:00  restart      " + tui::styled(tui::Style::ok, "succeeded") + "  manual" +
                          tui::styled(tui::Style::dim, "  by ann"));
  // A time that cannot be parsed is shown as it stands, padded to the same column. Missing detail
  // and actor add nothing.
  EXPECT_EQ(lines[1], "yesterday            scale        Pending");
  // The half second is dropped.
  EXPECT_EQ(tui::plainText(lines[2]), "2026-12-07 10:30:00  stop         failed");

  m.filter = "by ann";  // the text as shown counts, not its attributes
  EXPECT_EQ(tui::viewEvents(m), tui::Lines{lines[0]});
  m.filter.clear();
  m.scroll = 2;
  EXPECT_EQ(tui::viewEvents(m), tui::Lines{lines[2]});
  // Scrolling past the last of the three events gives the same notice as an empty list.
  m.scroll = 3;
  EXPECT_EQ(tui::viewEvents(m), tui::Lines{tui::styled(tui::Style::dim, "No events.")});
}

}  // namespace
}  // namespace vorn::testing
