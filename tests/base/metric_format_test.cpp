/*
 * Pins the text that metric values are shown as: numbers with their unit, and sparklines of block
 * characters, with the averaging checked on its own. Expected sparklines are written as level
 * numbers from 0 to 7, which bars turns into UTF-8.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "base/metric_format.h"

namespace vorn::metrics {
namespace {

// The block of a level: U+2581 plus the level.
std::string bars(const std::vector<int>& levels) {
  std::string text;
  // In UTF-8 the eight blocks differ only in their last byte, 0x81 to 0x88, so level 7 gives 0x81
  // + 7 = 0x88. A level outside 0 to 7 would give some other character.
  for (int level : levels) text += std::string("\xE2\x96") + static_cast<char>(0x81 + level);
  return text;
}

TEST(MetricFormat, FormatsByUnit) {
  // The unit is chosen before rounding: 1023.5 is below 1024 and stays in bytes, yet prints as
  // 1024 B, and 1048575 prints as 1024.0 KiB. Unit names are case-sensitive, so "Percent" gets the
  // plain two decimals.
  struct Case {
    const char* unit;
    double value;
    const char* text;
  } cases[] = {
      {"percent", 12.34, "12.3 %"},
      {"percent", 12.25, "12.2 %"},  // an exact tie goes to the even digit
      {"Percent", 12.34, "12.34"},
      {"bytes", 1536, "1.5 KiB"},
      {"bytes_per_second", 512, "512 B/s"},
      {"count", 3, "3.00"},
      {"", 0.125, "0.12"},
      {"bytes", 1023, "1023 B"},
      {"bytes", 1023.5, "1024 B"},
      {"bytes", 1024, "1.0 KiB"},
      {"bytes", 1048575, "1024.0 KiB"},
      {"bytes", 1048576, "1.0 MiB"},
      {"bytes", 1073741824, "1.0 GiB"},
      {"bytes", -5, "-5 B"},
      {"bytes_per_second", 3.5 * 1073741824, "3.5 GiB/s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatMetric(c.unit, c.value), c.text) << c.unit << " " << c.value;
  }
  EXPECT_EQ(humanBytes(1073741824), "1.0 GiB");
}

TEST(MetricFormat, AveragesWithoutOverflow) {
  EXPECT_EQ(average(std::vector<double>{}), 0);
  EXPECT_EQ(average(std::vector<double>{1, 2, 4}), 7.0 / 3);
  EXPECT_EQ(average(std::vector<double>{DBL_MAX, DBL_MAX}), DBL_MAX);
  EXPECT_EQ(average(std::vector<double>{-DBL_MAX, -DBL_MAX, -DBL_MAX}), -DBL_MAX);
  // A plain running sum would reach infinity at the second value and stay there.
  EXPECT_EQ(average(std::vector<double>{1e308, 1e308, -1e308, -1e308}), 0);
}

TEST(MetricFormat, SparklineDrawsLevels) {
  // The smallest mean gets level 0 and the largest 7: in {1, 5, 3} the 3 lies at 2/4 * 7 = 3.5,
  // cut to 3. A flat line has no range and stays at 0. Five values in two buckets split as two and
  // three.
  struct Case {
    const char* name;
    std::vector<double> values;
    int width;
    std::string line;
  } cases[] = {
      {"no values", {}, 24, ""},
      {"no width", {1, 2}, 0, ""},
      {"negative width", {1, 2}, -3, ""},
      {"fewer values than the width", {1, 5, 3}, 24, bars({0, 7, 3})},
      {"flat", {4, 4, 4, 4}, 24, bars({0, 0, 0, 0})},
      {"every level", {0, 1, 2, 3, 4, 5, 6, 7}, 24, bars({0, 1, 2, 3, 4, 5, 6, 7})},
      {"a level is cut toward zero", {0, 6.99, 7}, 24, bars({0, 6, 7})},
      {"uneven buckets", {0, 0, 7, 7, 7}, 2, bars({0, 7})},
      {"the ends of the range", {-DBL_MAX, 0, DBL_MAX}, 24, bars({0, 3, 7})},
      {"buckets near the ends", {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX}, 2, bars({7, 0})},
      {"infinite values", {-HUGE_VAL, 1, HUGE_VAL}, 24, bars({0, 0, 0})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sparkline(c.values, c.width), c.line) << c.name;
  }
}

TEST(MetricFormat, SparklineAveragesNeighboursIntoTheWidth) {
  // 48 values into 24 buckets: pairs (0, 1), (2, 3), … whose means climb
  // evenly, so the levels are those of 0.5, 2.5, … 46.5.
  std::vector<double> values;
  for (int i = 0; i < 48; ++i) values.push_back(i);
  std::vector<int> levels;
  // Bucket i has the mean 2i + 0.5, which is 2i above the lowest in a span of 46. For i = 12 that
  // is 24 / 46 * 7 = 3.65, cut to 3.
  for (int i = 0; i < 24; ++i) levels.push_back(static_cast<int>((2.0 * i) / 46 * 7));
  EXPECT_EQ(sparkline(values, 24), bars(levels));

  // Bucket bounds stay exact for counts whose product with the width would
  // overflow 32 bits.
  std::vector<double> many(200000, 1.0);
  // Only the last bucket's mean rises above 1, so it alone gets level 7. The product in question
  // is 200000 * 24000 = 4.8 billion.
  many.back() = 2;
  std::string line = sparkline(many, 24000);
  EXPECT_EQ(line.size(), 24000u * 3);
  EXPECT_EQ(line.substr(line.size() - 3), bars({7}));
  EXPECT_EQ(line.substr(0, 3), bars({0}));
}

}  // namespace
}  // namespace vorn::metrics
