#pragma once

#include <span>
#include <string>
#include <string_view>

// Resource usage as people read it: one formatting shared by the metrics
// command and the terminal view, so both show the same text.
namespace vorn::metrics {

// A value by its unit, compared exactly: "percent" with one decimal and " %",
// "bytes" as humanBytes, "bytes_per_second" as humanBytes and "/s", any other
// unit with two decimals.
std::string formatMetric(std::string_view unit, double value);

// A byte count in binary units: GiB, MiB or KiB with one decimal, else whole
// bytes. The unit is chosen before rounding (1048575 is "1024.0 KiB").
std::string humanBytes(double bytes);

// The sum of the values divided by their count; stays finite for finite
// values even where their sum would overflow. 0 for no values.
double average(std::span<const double> values);

// The course of the values as block characters, U+2581 for the lowest to
// U+2588 for the highest (all U+2581 for a flat course). More values than the
// width are averaged into exactly width buckets; fewer give one character
// each. Empty for no values or a width below 1.
std::string sparkline(std::span<const double> values, int width);

}  // namespace vorn::metrics
