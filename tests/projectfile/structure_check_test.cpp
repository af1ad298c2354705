/*
 * Holds the depth scan of checkStructure against decodeToml, which reads the same texts. Generated
 * files nest every kind of value exactly 100 levels deep and must decode without an error; the
 * same files one level deeper must be refused by the scan, with the line where the last level
 * opens. A second test takes texts that are valid, malformed or too deep, and settles which of the
 * two has to report each.
 */
#include "projectfile/structure_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "projectfile/toml_decoder.h"
#include "support/error_of.h"

namespace vorn::projectfile {
namespace {

using testing::errorOf;

// The whole message is compared, so a change to its wording in checkStructure has to be made here
// as well.
std::string tooDeepAt(size_t line) {
  return "line " + std::to_string(line) +
         ": nested more than 100 levels deep (parts of dotted keys and table headers, arrays, inline tables); the "
         "keys of vorn.toml are a few levels deep";
}

// Joined without a separator: "a." three times gives "a.a.a.", and a count of 0 gives an empty
// text.
std::string repeated(const std::string& s, size_t count) {
  std::string joined;
  for (size_t i = 0; i < count; ++i) joined += s;
  return joined;
}

// k0 = value, k1 = value, ... one a line.
std::string keyedLines(const std::string& value, size_t count) {
  std::string lines;
  // The number keeps the keys distinct, since TOML refuses a key that is set twice.
  for (size_t i = 0; i < count; ++i) lines += "k" + std::to_string(i) + " = " + value + "\n";
  return lines;
}

// A file and the line where its deepest level opens.
struct Nested {
  std::string text;
  // Counted from 1, as in the messages.
  size_t deepestLine;
};

// Lines that hold value wherever a value stands: last in inline tables,
// where a value read too short leaves the table open, in arrays over lines
// with comments, under quoted and dotted keys. Then x, whose levels around
// tip each hold value before and after the next level. value nests one
// level at most.
Nested nested(const std::string& value, const std::string& open, const std::string& close, size_t levels,
              const std::string& tip) {
  // The brackets, quotes and # inside quoted keys and comments are bait: a scan that took them for
  // structure would lose count before it reaches x. The part before x stays shallow: p, its table,
  // e, the inner table, f and a nested value make 6 levels.
  std::string text = "p = { a = " + value + ", \"b.c\" . 'd]' = [" + value + ", " + value + "], e = { f = " + value +
                     " } }\n\"q.[{\" . 'r]}' = [ " + value + ", # ]}\n  " + value + ", # \"]}\n]\nx = " +
                     repeated(open, levels);
  const size_t deepestLine = 1 + std::count(text.begin(), text.end(), '\n');
  text += tip + repeated(close, levels) + "\n";
  return {text, deepestLine};
}

// x = [ value, # ...: one level a line, 100 deep with the tip [], 101 with [[]].
Nested nestedArrays(const std::string& value, const std::string& tip) {
  // The key x is level 1 and the arrays are levels 2 to 99, so the tip [] is level 100. A value
  // that is itself an array also reaches 100 in the innermost array, but not 101, so only the tip
  // can go past the bound.
  return nested(value, "[ " + value + ", # ]}\"'\n", ", " + value + " ]", 98, tip);
}

// x = { a = value, e = ...: two levels for each table, 100 deep with the
// tip {}, 101 with { z = 0 }.
Nested nestedInlineTables(const std::string& value, const std::string& tip) {
  // Each table counts twice, once for itself and once for its key e: 1 + 49 * 2 = 99, and the tip
  // {} makes 100. In { z = 0 } the key z is level 101. The dotted key of two parts in the
  // innermost table reaches exactly 100.
  return nested(value, "{ a = " + value + ", e = ", ", \"b.c\" . 'd]' = 0, f = " + value + " }", 49, tip);
}

// A value whose end is misread shifts the count of levels or the line, so each kind is tried on
// both sides of the bound.
TEST(StructureCheckTest, ReadsEveryKindOfValueAsTheLibraryDoes) {
  struct Kind {
    std::string name, value;
  };
  // The strings hold brackets, quotes and # that must not count. Some end where a simple search
  // for the quote goes wrong: after an escaped backslash, after a backslash that is plain text in
  // a literal string, or in five quotes, of which the first two belong to the text.
  const std::vector<Kind> kinds = {
      {"offset date-time with a space", "1979-05-27 07:32:00Z"},
      {"offset date-time with a space, a fraction and an offset", "1979-05-27 00:32:00.999999-07:00"},
      {"local date-time with a space", "1979-05-27 07:32:00"},
      {"date-times with T and t", "[1979-05-27T07:32:00Z, 1979-05-27t07:32:00z]"},
      {"local date", "1979-05-27"},
      {"local time", "07:32:00.999"},
      {"integers", "[+1_000, -17, 0xDEAD_beef, 0o755, 0b1101]"},
      {"floats", "[-6.626e-34, 5e+22, 1_000.000_1, +inf, -nan]"},
      {"booleans", "[true, false]"},
      {"basic string with escapes", R"("tab\t \"quoted\" \\ \u00e9 \U0001F600 ]} # [{")"},
      {"basic string ending in a backslash", R"("C:\\")"},
      {"literal strings", R"(['C:\Users\ ]}{[ "x" # ', '\'])"},
      {"empty strings", R"(["", '', """""", ''''''])"},
      {"multi-line basic string",
       "\"\"\"\nroses ]} \"one\" \"\"two\"\" \\\"\"\" [{\n  folded \\\n   line # }\n\\\\\"\"\"\""},
      {"multi-line basic string ending in two quotes", R"("""x""""")"},
      {"multi-line literal string", "'''\n]} 'one' ''two'' [{ \\\n# \\'''''"},
      {"array over lines with comments", "[\n  1, # one ]}\n  'two', # \"\n  \"three\",\n]"},
      {"empty array", "[ ]"},
      {"empty inline table", "{ }"},
  };
  struct Shape {
    Nested (*build)(const std::string& value, const std::string& tip);
    std::string tipAtBound, tipPastBound;
  };
  // Each second tip is exactly one level deeper than the first.
  const std::vector<Shape> shapes = {{nestedArrays, "[]", "[[]]"}, {nestedInlineTables, "{}", "{ z = 0 }"}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    for (const Shape& shape : shapes) {
      const Nested atBound = shape.build(kind.value, shape.tipAtBound);
      SCOPED_TRACE(atBound.text);
      EXPECT_EQ(errorOf([&] { decodeToml(atBound.text); }), "") << "the library reads it, and so must the scan";
      const Nested pastBound = shape.build(kind.value, shape.tipPastBound);
      // Only the scan is asked here, so that the message is known to come from it and not from the
      // library.
      EXPECT_EQ(errorOf([&] { checkStructure(pastBound.text); }), tooDeepAt(pastBound.deepestLine));
    }
  }
}

// The scan may refuse a text for its depth alone. It stays silent on other errors, and on whatever
// follows them, so that the library gets to report them.
TEST(StructureCheckTest, RefusesOnlyWhatTheLibraryWouldReadTooDeep) {
  enum class Outcome { passes, leftToLibrary, tooDeep };
  struct Case {
    std::string name, text;
    Outcome outcome;
    size_t line = 0;  // of a text too deep
  };
  // The key and 100 arrays make 101 levels, one too many. Placed after a malformed line, they show
  // whether the scan stopped there: had it read on, it would report them.
  const std::string deepArrays = "x = " + repeated("[", 100) + repeated("]", 100) + "\n";
  const std::string deepKey = repeated("a.", 2'000) + "a = 1\n";
  // The counts of lines matter where a table could be taken as left open: key and table add two
  // levels a line, so 60 lines of "{a = 1," would come to 120. The last two cases are malformed as
  // well as too deep, and there the depth is what the scan reports.
  const std::vector<Case> cases = {
      {"date-times with a space in inline tables", keyedLines("{when = 1979-05-27 07:32:00Z}", 50), Outcome::passes},
      {"byte order mark", "\xEF\xBB\xBF[app]\nname = 'shop'\n", Outcome::passes},
      {"byte order mark before a table header too deep", "\xEF\xBB\xBF[" + repeated("a.", 2'000) + "a]\n",
       Outcome::tooDeep, 1},
      {"date-times with a tab in inline tables", keyedLines("{when = 1979-05-27\t07:32:00Z}", 50),
       Outcome::leftToLibrary},
      {"inline tables over lines", keyedLines("{a = 1,", 60), Outcome::leftToLibrary},
      {"inline table with a comment", "t = {a = 1 # }\n}\n" + deepArrays, Outcome::leftToLibrary},
      {"one-line string left open", "s = \"abc\n" + deepArrays, Outcome::leftToLibrary},
      {"one-line string with an escaped line end", "s = \"abc\\\n\"\n" + deepArrays, Outcome::leftToLibrary},
      {"key without a value", "a =\n" + deepArrays, Outcome::leftToLibrary},
      {"key without =", "a\n" + deepArrays, Outcome::leftToLibrary},
      {"table header left open", "[a\n" + deepArrays, Outcome::leftToLibrary},
      {"stray } in an array", "a = [}]\n" + deepArrays, Outcome::leftToLibrary},
      {"arrays too deep and never closed", "x = " + repeated("[", 101) + "\"", Outcome::tooDeep, 1},
      {"table header too deep and left open", "[" + deepKey, Outcome::tooDeep, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string scan = errorOf([&] { checkStructure(c.text); });
    // Also run on the texts that are too deep, where its result is not compared.
    const std::string decode = errorOf([&] { decodeToml(c.text); });
    switch (c.outcome) {
      case Outcome::passes:
        EXPECT_EQ(scan, "");
        EXPECT_EQ(decode, "");
        break;
      case Outcome::leftToLibrary:
        EXPECT_EQ(scan, "");
        EXPECT_NE(decode, "") << "the library refuses it";
        break;
      case Outcome::tooDeep:
        EXPECT_EQ(scan, tooDeepAt(c.line));
        break;
    }
  }
}

}  // namespace
}  // namespace vorn::projectfile
