#include <gtest/gtest.h>

#include <climits>

#include "base/money.h"

namespace vorn::money {
namespace {

TEST(Money, RoundsAndSignsExactly) {
  struct Case {
    int64_t micro;
    const char* euro;
    const char* micro6;
    const char* signed6;
  } cases[] = {
      {1234567, "1.23", "1.234567", "+1.234567"},
      {1235000, "1.24", "1.235000", "+1.235000"},
      {4999, "0.00", "0.004999", "+0.004999"},
      {-4999, "0.00", "-0.004999", "-0.004999"},
      {-5000, "-0.01", "-0.005000", "-0.005000"},
      {0, "0.00", "0.000000", "+0.000000"},
      {100000000, "100.00", "100.000000", "+100.000000"},
      {-1, "0.00", "-0.000001", "-0.000001"},
      {INT64_MAX, "9223372036854.78", "9223372036854.775807", "+9223372036854.775807"},
      {INT64_MIN, "-9223372036854.78", "-9223372036854.775808", "-9223372036854.775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatEuro(c.micro), c.euro) << c.micro;
    EXPECT_EQ(formatEuroMicro(c.micro), c.micro6) << c.micro;
    EXPECT_EQ(signedEuroMicro(c.micro), c.signed6) << c.micro;
  }
}

}  // namespace
}  // namespace vorn::money
