/*
 * Checks the shortened ids, image names and times meant for display.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/short_forms.h"

namespace vorn::text {
namespace {

TEST(ShortForms, ShortensIdsImagesAndTimes) {
  EXPECT_EQ(shortID("12345678"), "12345678");
  // Longer ids keep their last eight characters, so the leading 1 goes.
  EXPECT_EQ(shortID("123456789"), "23456789");
  EXPECT_EQ(shortImage("registry.test/acme/web:abc"), "web:abc");
  EXPECT_EQ(shortImage("web:abc"), "web:abc");
  ::setenv("TZ", "CET-1", 1);
  ::tzset();
  // POSIX zone offsets count westward, so CET-1 is one hour ahead of UTC. Seconds are cut, and
  // text that is no time comes back unchanged.
  EXPECT_EQ(when("2026-12-07T07:02:08Z"), "2026-12-07 08:02");
  EXPECT_EQ(when("2026-12-07T07:02:08.123456Z"), "2026-12-07 08:02");
  EXPECT_EQ(when("0001-01-01T00:00:00Z"), "0001-01-01 01:00");
  EXPECT_EQ(when("2300-01-01T00:00:00Z"), "2300-01-01 01:00");
  EXPECT_EQ(when("not a time"), "not a time");
  EXPECT_EQ(when(""), "");
}

}  // namespace
}  // namespace vorn::text
