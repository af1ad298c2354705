/*
 * Checks how quote() joins words into shell text and which word it refuses.
 */
#include "exec/quote.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace vorn::exec {
namespace {

TEST(Quote, WrapsEveryWordInSingleQuotes) {
  struct Case {
    std::vector<std::string> words;
    std::string text;
  };
  // An inner quote closes the quoting, adds \' and reopens it; an empty word stays as ''.
  const Case cases[] = {
      {{}, ""},
      {{"echo", "it's"}, R"('echo' 'it'\''s')"},
      {{""}, "''"},
      {{"a", "", "b"}, "'a' '' 'b'"},
      {{"''"}, R"(''\'''\''')"},
      {{"$HOME; rm -rf /"}, "'$HOME; rm -rf /'"},
  };
  for (const Case& c : cases) EXPECT_EQ(quote(c.words), c.text);
}

TEST(Quote, RefusesAWordHoldingANulByte) {
  try {
    // The length 3 keeps the NUL and b, which the literal alone would lose.
    quote({"ok", std::string("a\0b", 3)});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), R"(the word "a\x00b" holds a NUL byte, which a remote command cannot receive)");
  }
}

}  // namespace
}  // namespace vorn::exec
