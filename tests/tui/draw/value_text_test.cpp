/*
 * Checks how single values are turned into display text: states and outcomes get a colour by
 * meaning, times are moved to the local zone. Values that are not recognised are still shown
 * instead of being dropped.
 */
#include "tui/draw/value_text.h"

#include <gtest/gtest.h>

#include "tui/draw/style.h"
#include "tui/models.h"

namespace vorn::testing {
namespace {

using tui::Style;
using tui::styled;

class ValueTextTest : public LocalTimeTest {};

TEST_F(ValueTextTest, StatesAndOutcomesAreColouredByMeaningAndKeepTheirCase) {
  const std::pair<std::string, std::string> statuses[] = {
      {"Running", styled(Style::ok, "Running")},          {"healthy", styled(Style::ok, "healthy")},
      {"FAILED", styled(Style::err, "FAILED")},           {"dead", styled(Style::err, "dead")},
      {"pending", styled(Style::warn, "pending")},        {"", styled(Style::dim, "unknown")},
      {"odd\x1b[0m", styled(Style::warn, "odd\\x1b[0m")},
  };
  for (const auto& [status, want] : statuses) EXPECT_EQ(tui::statusText(status), want) << status;
  EXPECT_EQ(tui::outcomeText("Succeeded"), styled(Style::ok, "Succeeded"));
  EXPECT_EQ(tui::outcomeText("denied"), styled(Style::err, "denied"));
  // An outcome that is neither good nor bad stays unstyled, unlike the state "pending" above.
  EXPECT_EQ(tui::outcomeText("Pending"), "Pending");
}

TEST_F(ValueTextTest, TimesShowInTheLocalZone) {
  EXPECT_EQ(tui::shortTime("2026-12-07T07:02:08Z"), "2026-12-07 08:02:08");
  // 07:02:08 at +02:00 is 05:02:08 UTC, and the local zone is one hour ahead of UTC; the fraction
  // is dropped.
  EXPECT_EQ(tui::shortTime("2026-12-07T07:02:08.75+02:00"), "2026-12-07 06:02:08");
  EXPECT_EQ(tui::shortTime("yesterday"), "yesterday");
  EXPECT_EQ(tui::clockTime(client::Time::parse("2026-12-07T23:59:59Z")->toTimePoint()), "00:59:59");
}

}  // namespace
}  // namespace vorn::testing
