/*
 * Checks the order in which namedBy tries a text against ids and names, and that a later way of
 * matching counts only when the earlier ones found nothing.
 */
#include "session/named_by.h"

#include <gtest/gtest.h>

namespace vorn::session {
namespace {

struct Item {
  std::string id;
  std::string name;
};

// The ids of the items the text names.
std::vector<std::string> picked(const std::vector<Item>& items, std::string_view text) {
  std::vector<std::string> ids;
  // The member pointers tell namedBy which fields to compare. The ids keep the order of its
  // result, so the test checks that order too.
  for (const Item* item : namedBy(items, text, &Item::id, &Item::name)) ids.push_back(item->id);
  return ids;
}

TEST(NamedBy, TriesExactIdThenExactNameThenFoldedName) {
  // The names of m1 and m3 differ only in case: written exactly, one of them is found alone, while
  // in capitals throughout the text equals neither and finds both.
  const std::vector<Item> items = {
      {"m1", "ops@example.com"}, {"m2", ""},     {"m3", "Ops@Example.com"},
      {"m4", "m1"},              {"m5", "Ärger"}, {"m6", "dev@example.com"},
  };
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {"empty text names nothing, not the item without a name", "", {}},
      {"an id wins over an earlier item of that name", "m1", {"m1"}},
      {"an exact name before names in other case", "Ops@Example.com", {"m3"}},
      {"a folded name that several have names them all", "OPS@EXAMPLE.COM", {"m1", "m3"}},
      {"a folded name that one has", "DEV@example.COM", {"m6"}},
      {"folding is Unicode", "ärger", {"m5"}},
      {"ids are not folded", "M2", {}},
      {"no match", "nobody", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(picked(items, c.text), c.want) << c.name;
}

}  // namespace
}  // namespace vorn::session
