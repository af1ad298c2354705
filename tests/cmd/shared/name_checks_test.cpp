/*
 * Checks the rules for app names, env keys, labels and apex domains by calling them directly: the
 * validators throw an Error on bad input and return quietly otherwise, while isApex answers with a
 * bool.
 */
#include <gtest/gtest.h>

#include "base/error.h"
#include "cmd/shared/name_checks.h"

namespace vorn::cmd {
namespace {

TEST(Names, AppNamesEnvKeysLabelsAndApexDomains) {
  for (const std::string& good : {std::string("a"), std::string("a1"), std::string(63, 'x')}) {
    EXPECT_NO_THROW(validateAppName(good)) << good;
  }
  for (const std::string& bad : {std::string(64, 'x'), std::string("Web"), std::string("-web"), std::string("web-"),
                                 std::string("")}) {
    EXPECT_THROW(validateAppName(bad), Error) << bad;
  }
  // The loop above already requires "Web" to throw, so this only pins the text.
  try {
    validateAppName("Web");
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "app name \"Web\" is invalid: must be 1–63 characters, lowercase letters/digits/hyphens "
                           "only, and cannot start or end with a hyphen");
  }
  EXPECT_NO_THROW(validateEnv({{"_X", ""}, {"a1", ""}, {"FOO_BAR", "any value"}}));
  for (const char* bad : {"1A", "A-B", ""}) {
    try {
      // The good key beside the bad one shows that the error names the key at fault.
      validateEnv({{"OK", ""}, {bad, ""}});
      ADD_FAILURE() << bad;
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), std::string("env key \"") + bad +
                                 "\" is invalid: must start with a letter or underscore and contain only letters, "
                                 "digits, and underscores");
    }
  }
  EXPECT_NO_THROW(validateLabels({{"team", ""}}));
  EXPECT_THROW(validateLabels({{"team", "x"}, {"", "y"}}), Error);
  // Dots at either end don't count, and one or two labels make an apex. No list of public suffixes
  // is used: "shop.co.uk" has three labels and is none.
  for (const char* apex : {"shop.test", "shop.test.", "localhost", ".shop.test.."}) EXPECT_TRUE(isApex(apex)) << apex;
  for (const char* sub : {"app.shop.test", "shop.co.uk"}) EXPECT_FALSE(isApex(sub)) << sub;
}

}  // namespace
}  // namespace vorn::cmd
