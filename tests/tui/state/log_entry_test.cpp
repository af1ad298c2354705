#include "tui/state/log_entry.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace vorn::tui {
namespace {

// The filter's search ignores case as Unicode folding does, for plain ASCII
// lines searched in place and for the others alike.
TEST(LogEntry, HoldsTheFilterIgnoringCase) {
  struct Case {
    const char* text;
    const char* filter;
    bool holds;
  } cases[] = {
      {"GET /Orders 200", "orders", true},
      {"GET /Orders 200", "ORDERS 2", true},
      {"GET /Orders 200", "200", true},
      {"GET /Orders 200", "", true},
      {"GET /Orders 200", "orders 3", false},
      {"aaab", "aab", true},        // a first try that fails, a later one that holds
      {"ab", "abc", false},         // longer than the text
      {"xyz", "Z", true},           // at the very end
      {"Übel ÉTÉ", "été", true},    // folded copies
      {"\u212Aelvin", "kelvin", true},  // a sign that folds to ASCII
      {"plain", "é", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " / " << c.filter);
    LogEntry entry(client::LogLine{.text = c.text});
    const std::string folded = text::caseFold(c.filter);
    EXPECT_EQ(entry.holds(folded), c.holds);
    EXPECT_EQ(entry.holds(folded), c.holds) << "asked again";
  }
}

}  // namespace
}  // namespace vorn::tui
