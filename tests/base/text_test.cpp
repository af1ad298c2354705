/*
 * Pins the text helpers with tables of inputs and expected values: quoting, strict number parsing,
 * case folding, splitting and counting. The parsers return an optional, so a refused text compares
 * equal to nullopt and cannot be mistaken for a parsed zero.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace vorn::text {
namespace {

TEST(Quoted, EscapesLikeGo) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"shop", R"("shop")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"tab\there\nnl\r", R"("tab\there\nnl\r")"},
      {std::string("\x01\x7f", 2), R"("\x01\x7f")"},
      {"\a\b\f\v", R"("\a\b\f\v")"},
      {"grüße", R"("grüße")"},
      {"\xff\xfe", R"("\xff\xfe")"},
      {"\u00a0", R"("\u00a0")"},
      {"\u200b", R"("\u200b")"},
      {"\U0001F600", "\"\U0001F600\""},
      {"\U000E0001", R"("\U000e0001")"},
  };
  // Valid printable UTF-8 stays as it is, while control bytes, invalid bytes and invisible code
  // points become escapes.
  for (const auto& c : cases) EXPECT_EQ(text::quoted(c.in), c.want) << c.in;
}

TEST(ParseInteger, TakesOneSignAndTheWholeText) {
  struct Case {
    const char* text;
    int value;
  } numbers[] = {
      {"5", 5}, {"+5", 5}, {"-5", -5}, {"007", 7}, {"-0", 0}, {"2147483647", 2147483647}, {"-2147483648", INT_MIN},
  };
  for (const auto& c : numbers) EXPECT_EQ(parseInteger<int>(c.text), c.value) << c.text;

  // A sign after a sign is no number, whichever signs they are.
  const char* refused[] = {"+-5", "-+5", "--5", "++5", "+",   "-",   "",    " 5",
                           "5 ",  "0x10", "5.0", "1e3", "5_0", "2147483648", "\u0665"};
  // The whole text must be the number, so blanks, a second sign or trailing characters refuse it,
  // as does 2147483648, one past the largest int.
  for (const char* text : refused) EXPECT_EQ(parseInteger<int>(text), std::nullopt) << text;
  EXPECT_EQ(parseInteger<uint16_t>("+65535"), 65535);
  EXPECT_EQ(parseInteger<uint16_t>("+-1"), std::nullopt);
}

TEST(ParseNumber, TakesDecimalNumbersAsAPersonTypesThem) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    double value;
  } numbers[] = {
      {"5", 5},          {"-0.5", -0.5},    {"+2", 2},     {".5", 0.5},    {"5.", 5},
      {"2.5e3", 2500},   {"1E-2", 0.01},    {"007", 7},    {"1e-400", 0},  {"-1e-400", 0},
      {"1e400", inf},    {"inf", inf},      {"-Infinity", -inf},
  };
  // Out of range is no refusal here: 1e400 becomes infinity and 1e-400 becomes 0. The result for
  // -1e-400 may carry a minus sign, since -0.0 equals 0.
  for (const auto& c : numbers) EXPECT_EQ(parseNumber(c.text), c.value) << c.text;
  // NaN equals nothing, itself included, so it needs isnan; a refusal would turn into 0 and fail.
  EXPECT_TRUE(std::isnan(parseNumber("NaN").value_or(0)));

  const char* refused[] = {"", " 5", "5 ", "0x10", "0x1p4", "1,5", "1_000", "1e", "e5", ".", "-", "+-1",
                           "1.2.3", "\u0665", "nan(1)", "infinit", "5eur"};
  for (const char* text : refused) EXPECT_EQ(parseNumber(text), std::nullopt) << text;
}

TEST(Text, CaseFoldingIsUnicode) {
  EXPECT_TRUE(equalFold("ACME", "acme"));
  EXPECT_TRUE(equalFold("Straße", "STRASSE"));
  EXPECT_TRUE(equalFold("ÆRØ", "æRø"));
  EXPECT_FALSE(equalFold("acme", "acm"));
}

TEST(Text, SplitKeepsEmptyParts) {
  EXPECT_EQ(split("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
  // An empty text still has one part, the empty one.
  EXPECT_EQ(split("", ","), (std::vector<std::string>{""}));
  EXPECT_EQ(trimSpace("  \t x y \n"), "x y");
  // Counts code points and not bytes: the two accented letters take two bytes each in UTF-8.
  EXPECT_EQ(codePointCount("ñandú"), 5u);
}

}  // namespace
}  // namespace vorn::text
