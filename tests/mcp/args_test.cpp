#include "mcp/args.h"

#include <gtest/gtest.h>

#include "support/error_of.h"

namespace vorn::mcp {
namespace {

using nlohmann::json;
using vorn::testing::errorOf;

TEST(BoundedCount, CutsTowardZeroAndFallsBackOutsideTheRange) {
  struct Case {
    const char* limit;  // JSON of the argument; empty for none
    int64_t count;
  } cases[] = {
      {"", 200},
      {"0", 200},
      {"0.9", 200},
      {"-5", 200},
      {"-0.5", 200},
      {"\"100\"", 200},
      {"null", 200},
      {"1", 1},
      {"12.9", 12},
      {"500", 500},
      {"500.5", 500},
      {"700", 500},
      {"1e300", 200},
      {"9223372036854775807", 200},
      {"9223372036854775808", 200},
      {"9223372036854774784", 500},  // the largest float below 2^63
      {"18446744073709551615", 200},
  };
  for (const Case& c : cases) {
    json args = json::object();
    if (*c.limit != '\0') args["limit"] = json::parse(c.limit);
    EXPECT_EQ(boundedCount(args, "limit", 200, 500), c.count) << c.limit;
  }
}

TEST(TextArguments, RequiredOnesMustBeNonEmptyTexts) {
  json args = json::parse(R"({"app": " web ", "empty": "", "number": 5, "flag": true, "nothing": null})");
  EXPECT_EQ(requiredText(args, "app"), " web ");
  for (const char* name : {"empty", "number", "flag", "nothing", "missing"}) {
    EXPECT_EQ(errorOf([&] { requiredText(args, name); }), "argument \"" + std::string(name) + "\" is required");
  }
  EXPECT_EQ(optionalText(args, "app"), " web ");
  EXPECT_EQ(optionalText(args, "number"), "");
  EXPECT_EQ(optionalText(args, "missing"), "");
}

}  // namespace
}  // namespace vorn::mcp
