#include <gtest/gtest.h>

#include "tui/draw/tab_row.h"
#include "tui/models.h"
#include "tui/state/visible.h"
#include "tui/terminal/cells.h"

namespace vorn::testing {
namespace {

TEST(TabsTest, TabAtFindsTheTabDrawnUnderAColumn) {
  tui::Model m = sizedModel(0, 0);
  EXPECT_EQ(tui::tabAt(m, 0), 0);
  EXPECT_EQ(tui::tabAt(m, 11), 0);  // " 1 Projects "
  EXPECT_EQ(tui::tabAt(m, 12), 1);  // " 2 All apps "
  EXPECT_EQ(tui::tabAt(m, 23), 1);
  EXPECT_EQ(tui::tabAt(m, -1), -1);

  // Every column of the drawn row maps to the tab whose label is drawn there,
  // the tenth and later ones without a number; right of the last, none.
  std::vector<std::string> names = tui::tabNames(m);
  ASSERT_GT(names.size(), 9u);
  for (size_t active : {size_t{0}, size_t{9}}) {
    m.tab = static_cast<int>(active);
    std::string row = tui::plainText(tui::tabRow(m));
    int column = 0;
    for (size_t j = 0; j < names.size(); ++j) {
      std::string label = j < 9 ? std::to_string(j + 1) + " " + names[j] : names[j];
      std::string drawn = " " + label + " ";
      EXPECT_EQ(row.find(drawn), row.find(drawn, 0)) << label;
      for (int x = column; x < column + tui::cellWidth(drawn); ++x) EXPECT_EQ(tui::tabAt(m, x), static_cast<int>(j));
      column += tui::cellWidth(drawn);
    }
    EXPECT_EQ(tui::cellWidth(row), column);
    EXPECT_EQ(tui::tabAt(m, column), -1);
  }
}

}  // namespace
}  // namespace vorn::testing
