/*
 * Checks euro amounts in both directions: counts of millionths are formatted with two or six
 * decimals, and typed amounts are normalized or refused with an error that quotes them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "base/money.h"
#include "support/error_of.h"

namespace vorn::money {
namespace {

TEST(Money, RoundsAndSignsExactly) {
  // Cents round half away from zero, so -5000 gives -0.01, while -4999 rounds to zero and loses
  // its minus sign. The signed form puts a plus before zero too. INT64_MIN has no positive
  // counterpart in 64 bits, so its sign cannot be dropped by negating it.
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

TEST(Money, NormalizesTypedAmountsAsTextOnly) {
  // Outer blanks go, leading zeros stay and missing cents are filled in: 007.1 becomes 007.10. The
  // thirty-digit amount fits no 64-bit integer and would lose digits as a double, so it has to
  // stay text.
  struct Case {
    const char* typed;
    const char* sent;
  } accepted[] = {
      {"25", "25.00"},    {" 7.5\t", "7.50"}, {"007.1", "007.10"},
      {"0", "0.00"},      {"19.99", "19.99"}, {"123456789012345678901234567890", "123456789012345678901234567890.00"},
  };
  for (const auto& c : accepted) EXPECT_EQ(normalizeEuroAmount(c.typed), c.sent) << c.typed;

  // A point without cents, no whole part, a third decimal, a comma, signs,
  // a second point, inner blanks, exponents, an Arabic-Indic digit five.
  const char* refused[] = {"7.", ".5", "7.505", "7,50", "-5", "+5", "1.2.3", "1 000", "5 .0",
                           "",   "  ", "1e3",   "0x10", "\xd9\xa5", "5.\xd9\xa5"};
  for (const char* typed : refused) {
    // Only the ending is compared here, because the message starts with the typed text, which
    // differs by row.
    EXPECT_THAT(testing::requiredErrorOf([&] { normalizeEuroAmount(typed); }),
                ::testing::EndsWith(" must be a positive euro amount with at most two decimals, e.g. 25.00"))
        << typed;
  }
  // The quoted amount has lost its outer blank and newline.
  EXPECT_EQ(testing::requiredErrorOf([] { normalizeEuroAmount(" 7.505\n"); }),
            "amount \"7.505\" must be a positive euro amount with at most two decimals, e.g. 25.00");
}

}  // namespace
}  // namespace vorn::money
