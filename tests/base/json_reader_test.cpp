// JSON read straight into records: the same outcome as decoding a parsed
// document field by field, bounded in nesting and in memory.

#include "base/json_reader.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/json_mapping.h"
#include "support/error_of.h"

namespace vorn::json {
namespace {

using vorn::testing::errorOf;

// The order in fields(), not that of the JSON text, decides which of several misfits is reported,
// so moving an entry there changes the errors expected below.
struct Item {
  std::string name;
  int32_t count = 0;
  int32_t size = 0;
  List<std::string> tags;
  TextMap labels;
  std::optional<int64_t> limit;

  static constexpr auto fields() {
    return std::tuple{field("name", &Item::name),   field("count", &Item::count), field("size", &Item::size),
                      field("tags", &Item::tags),   field("labels", &Item::labels),
                      field("limit", &Item::limit)};
  }
};

// Encoding what was decoded lets one string comparison cover whole records, untouched fields
// included. What decode throws passes through to errorOf in the tests of errors.
std::string readBack(const std::string& text) { return encode(decode<List<Item>>(text)); }

// Only the last value of a key counts, and it replaces the earlier one whole: tags ["x"] then
// ["y"] give ["y"], not both. A last null therefore leaves the default, even after "a" or 5, and
// "many" is no error once 2 follows it. A null element still makes a record, with defaults
// throughout.
TEST(JsonReader, ReadsAsADocumentReadInFieldOrderWould) {
  const std::string empty = R"({"name":"","count":0,"size":0,"tags":null,"labels":null,"limit":null})";
  struct Case {
    std::string name, text, want;
  };
  const Case cases[] = {
      {"a key given twice counts with its last value", R"([{"name":"a","tags":["x"],"name":"b","tags":["y"]}])",
       R"([{"name":"b","count":0,"size":0,"tags":["y"],"labels":null,"limit":null}])"},
      {"a null given last leaves the field alone", R"([{"name":"a","limit":5,"name":null,"limit":null}])",
       "[" + empty + "]"},
      {"a map key given twice", R"([{"labels":{"k":"1","j":"2","k":"3"}}])",
       R"([{"name":"","count":0,"size":0,"tags":null,"labels":{"j":"2","k":"3"},"limit":null}])"},
      {"a misfit given first and replaced", R"([{"count":"many","count":2,"labels":{"k":1,"k":"v"}}])",
       R"([{"name":"","count":2,"size":0,"tags":null,"labels":{"k":"v"},"limit":null}])"},
      {"unknown keys of any depth", R"([{"extra":{"a":[1,{"b":null}]},"name":"n"},null])",
       R"([{"name":"n","count":0,"size":0,"tags":null,"labels":null,"limit":null},)" + empty + "]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readBack(c.text), c.want);
  }
}

// A misfit can't be reported as soon as it is met: a later value of its key may replace it, a
// field listed earlier may misfit too, and bad syntax further on takes precedence. So "size" comes
// first in the text, yet "count" is named, and of the map keys "z" and "a" it is "a".
TEST(JsonReader, NamesTheFirstMisfitInFieldOrder) {
  struct Case {
    std::string name, text, error;
  };
  const Case cases[] = {
      {"fields in their listed order", R"([{"size":"x","count":"y"}])",
       "[0].count: expected int32, got a string"},
      {"elements in their order", R"([{},{"count":"x"},{"name":1}])", "[1].count: expected int32, got a string"},
      {"map entries in key order", R"([{"labels":{"z":1,"a":{}}}])", "[0].labels.a: expected a string, got an object"},
      {"a container for a text", R"([{"name":[1,{"a":2}]}])", "[0].name: expected a string, got an array"},
      {"a misfit replaced by a later one of the same key", R"([{"size":"x","count":"y","count":1}])",
       "[0].size: expected int32, got a string"},
      {"bad syntax after a misfit", R"([{"count":"x"}, nul])",
       "parse error at line 1, column 20: syntax error while parsing value - invalid literal; last read: '\"x\"}, nul]'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf([&] { readBack(c.text); }), c.error);
  }
}

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The list and its record are two levels themselves, so 510 arrays under "extra" reach 512 and 511
// go beyond it. The memory bound counts the values kept, not the text: the same run of empty
// records is refused as items but passes under an unknown key.
TEST(JsonReader, BoundsNestingAndMemory) {
  const std::string tooDeep = "JSON nested deeper than 512 levels";
  const std::string tooLarge = "JSON too large to hold: its values would take more than 11 MiB of memory";
  // 300,001 records in about 900 KB of text: 11 MiB shared among them leaves some 38 bytes each,
  // less than an Item takes.
  std::string emptyRecords = "[{}";
  for (size_t i = 0; i < 300'000; ++i) emptyRecords += ",{}";
  emptyRecords += "]";
  std::string longTexts = "[";
  for (size_t i = 0; i < 20'000; ++i) longTexts += R"({"name":")" + std::string(90, 'n') + R"("},)";
  longTexts += "{}]";
  struct Case {
    std::string name, text, error;  // no error: read
  };
  const Case cases[] = {
      {"skipped at the depth limit", R"([{"extra":)" + nested(510) + "}]", ""},
      {"skipped beyond it", R"([{"extra":)" + nested(511) + "}]", tooDeep},
      {"records far larger than their text", emptyRecords, tooLarge},
      {"records about as large as their text", longTexts, ""},
      {"skipped values cost nothing", R"([{"extra":)" + emptyRecords + "}]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf([&] { readBack(c.text); }), c.error);
  }
}

// Each failure empties only as much as it spoils. A misfit count stays 0 while the tags after it
// are read; one misfit element empties its whole list, "t" and "u" included; bad syntax drops even
// the name and count already read.
TEST(JsonReader, LeavesWhatDoesNotFitEmptyWhenLenient) {
  struct Case {
    std::string name, text;
    std::string wantName;
    int32_t wantCount;
    bool tagsEmpty;
  };
  const Case cases[] = {
      {"a misfit field", R"({"name":"n","count":"x","tags":["t"]})", "n", 0, false},
      {"a list with one misfit element", R"({"name":"n","tags":["t",1,"u"],"count":2})", "n", 2, true},
      {"bad syntax after good fields", R"({"name":"n","count":2,)", "", 0, true},
      {"no object", R"(["n"])", "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Item item = decodeLenient<Item>(c.text);
    EXPECT_EQ(item.name, c.wantName);
    EXPECT_EQ(item.count, c.wantCount);
    EXPECT_EQ(item.tags.empty(), c.tagsEmpty);
  }
}

// 1e400 is beyond a double's range, which matters only once a field takes the value. The error
// then names the number as written, and float64 although limit is an integer. Quoted, as a key or
// a text, the same characters are no number.
TEST(JsonReader, TakesNumbersOfAnySizeWhereNoFieldReadsThem) {
  struct Case {
    std::string name, text, error;  // no error: read
  };
  const Case cases[] = {
      {"skipped", R"([{"extra":[1e400,-1E+999,12e-999,{"k":1e400}],"name":"n"}])", ""},
      {"in a field that reads it", R"([{"name":"n","limit":-1e400}])", "[0].limit: number -1e400 overflows float64"},
      {"replaced by a later value of its key", R"([{"limit":1e400,"limit":2}])", ""},
      {"a key that looks like one", R"([{"1e400":1,"name":"1e400"}])", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf([&] { readBack(c.text); }), c.error);
  }
}

// Size is no obstacle for a number, but its grammar still counts: 1e400 passes, 01e400 fails for
// its leading zero. One byte-order mark may come first, not two.
TEST(JsonValidate, TakesOneValueWithWhiteSpaceAfterItOnly) {
  struct Case {
    std::string name, text;
    bool valid;
  };
  // The texts with a NUL give their length, since a string made from the bare literal would end
  // before it.
  const Case cases[] = {
      {"an object", R"({"a":[1,"b",null,true]})", true},
      {"white space after it", "{} \t\r\n", true},
      {"a byte-order mark before it", "\xEF\xBB\xBF{}", true},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF{}", false},
      {"a NUL after it", std::string("{}\0", 3), false},
      {"a NUL and more after it", std::string("{}\0{}", 5), false},
      {"a NUL in a string", std::string("[\"a\0\"]", 6), false},
      {"letters after it", "{}x", false},
      {"a second value", "{}{}", false},
      {"numbers too large or too small for a double", R"([1e400,-1E+400,1e-400,{"n":-0.5e+999}])", true},
      {"one at the top", "1e400", true},
      {"an integer of 400 digits", "1" + std::string(400, '0'), true},
      {"a huge number that is no JSON number", "[01e400]", false},
      {"a huge number followed by more of one", "[1e400.5]", false},
      {"nested at the limit", nested(512), true},
      {"nested beyond it", nested(513), false},
      {"nothing", "", false},
      {"blanks", " \n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only whether validate fails is compared, not its message.
    EXPECT_EQ(errorOf([&] { validate(c.text); }).empty(), c.valid);
  }
}

}  // namespace
}  // namespace vorn::json
