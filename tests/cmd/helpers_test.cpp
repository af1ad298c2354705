/*
 * Checks small helpers for amounts, display texts, names and confirmations, mostly with tables of
 * input and expected result. Two tests touch state of the whole process: the display test sets the
 * time zone, and the last one replaces the stdinIsTerminal hook and puts it back at its end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "base/error.h"
#include "cmd/confirm.h"
#include "cmd/display.h"
#include "cmd/names.h"
#include "cmd/services.h"

namespace vorn::cmd {
namespace {

// Amounts are millionths of a euro. The two-digit form rounds halves away from zero, so 1235000
// gives 1.24 and -5000 gives -0.01, while -4999 gives 0.00 without a minus sign. The six-digit
// forms are exact and keep the sign even for -1. INT64_MIN is a case of its own because its
// positive value does not fit into int64_t.
TEST(Money, RoundsAndSignsExactly) {
  struct Case {
    int64_t micro;
    const char* euro;
    const char* micro6;
    const char* signed6;
  } cases[] = {
      {1234567, "1.23", "1.234567", "+1.234567"},
      {1235000, "1.24", "1.235000", "+1.235000"},
      {4999, "0.00", "0.004999", "+0.004999"},
      {-4999, "0.00", "-0.004999", "-0.004999"},
      {-5000, "-0.01", "-0.005000", "-0.005000"},
      {0, "0.00", "0.000000", "+0.000000"},
      {100000000, "100.00", "100.000000", "+100.000000"},
      {-1, "0.00", "-0.000001", "-0.000001"},
      {INT64_MAX, "9223372036854.78", "9223372036854.775807", "+9223372036854.775807"},
      {INT64_MIN, "-9223372036854.78", "-9223372036854.775808", "-9223372036854.775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatEuro(c.micro), c.euro) << c.micro;
    EXPECT_EQ(formatEuroMicro(c.micro), c.micro6) << c.micro;
    EXPECT_EQ(signedEuroMicro(c.micro), c.signed6) << c.micro;
  }
}

TEST(Display, ShortensIdsImagesAndTimes) {
  EXPECT_EQ(shortID("12345678"), "12345678");
  // The end of an id is kept, not its start: nine characters lose the first one.
  EXPECT_EQ(shortID("123456789"), "23456789");
  EXPECT_EQ(shortImage("registry.test/acme/web:abc"), "web:abc");
  EXPECT_EQ(shortImage("web:abc"), "web:abc");
  ::setenv("TZ", "CET-1", 1);
  ::tzset();
  // In a POSIX zone string the sign is reversed, so CET-1 is one hour ahead of UTC, without summer
  // time: 07:02 becomes 08:02. Seconds are dropped, and text that is no time comes back unchanged.
  EXPECT_EQ(when("2026-12-07T07:02:08Z"), "2026-12-07 08:02");
  EXPECT_EQ(when("2026-12-07T07:02:08.123456Z"), "2026-12-07 08:02");
  EXPECT_EQ(when("not a time"), "not a time");
  EXPECT_EQ(when(""), "");
}

TEST(Names, AppNamesEnvKeysLabelsAndApexDomains) {
  // 63 characters is the longest name allowed; the list of bad names starts one above it.
  for (const std::string& good : {std::string("a"), std::string("a1"), std::string(63, 'x')}) {
    EXPECT_NO_THROW(validateAppName(good)) << good;
  }
  for (const std::string& bad : {std::string(64, 'x'), std::string("Web"), std::string("-web"), std::string("web-"),
                                 std::string("")}) {
    EXPECT_THROW(validateAppName(bad), Error) << bad;
  }
  try {
    validateAppName("Web");
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "app name \"Web\" is invalid: must be 1–63 characters, lowercase letters/digits/hyphens "
                           "only, and cannot start or end with a hyphen");
  }
  EXPECT_NO_THROW(validateEnv({{"_X", ""}, {"a1", ""}, {"FOO_BAR", "any value"}}));
  for (const char* bad : {"1A", "A-B", ""}) {
    try {
      // The valid key beside the bad one shows that a single bad key is enough and that the
      // message names the right one.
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
  // Dots at either end do not count, so ".shop.test.." is judged like "shop.test".
  for (const char* apex : {"shop.test", "shop.test.", "localhost", ".shop.test.."}) EXPECT_TRUE(isApex(apex)) << apex;
  // shop.co.uk is not an apex here, although co.uk is a public suffix.
  for (const char* sub : {"app.shop.test", "shop.co.uk"}) EXPECT_FALSE(isApex(sub)) << sub;
}

TEST(Confirm, OnlyYesProceeds) {
  // Spaces around the answer and its case are ignored, and the newline may be missing. Everything
  // but y and yes means no, including an empty line and the end of input.
  struct Case {
    const char* input;
    bool yes;
  } cases[] = {{"y\n", true},  {"  Y  \n", true}, {"yes\n", true}, {"YES", true}, {"ye\n", false},
               {"no\n", false}, {"\n", false},     {"", false}};
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    EXPECT_EQ(confirm(in, out, "Delete it?"), c.yes) << c.input;
    EXPECT_EQ(out.str(), "Delete it? [y/N] ");
  }
  // A very long line that starts with y is still not a yes.
  std::istringstream huge(std::string(70000, 'y') + "\n");
  std::ostringstream out;
  EXPECT_FALSE(confirm(huge, out, "Delete it?"));
}

TEST(Confirm, DestructiveQuestionNeedsAConsoleUnlessSkipped) {
  auto saved = stdinIsTerminal;
  auto cmd = cli::Command::make({.use = "kill"});
  std::istringstream in("n\n");
  std::ostringstream out;
  cmd->setIn(in);
  cmd->setOut(out);

  stdinIsTerminal = [] { return false; };
  // With the skip flag set the answer is yes, even without a terminal.
  EXPECT_TRUE(confirmDestructive(*cmd, true, "kill", "Kill it?"));
  try {
    confirmDestructive(*cmd, false, "kill", "Kill it?");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "kill needs confirmation and there is no terminal to ask on; run again with --yes");
  }
  EXPECT_EQ(out.str(), "") << "nothing is asked without a console";

  stdinIsTerminal = [] { return true; };
  EXPECT_FALSE(confirmDestructive(*cmd, false, "kill", "Kill it?"));
  // The stream is shared with the calls above, so this also shows that they wrote nothing.
  EXPECT_EQ(out.str(), "Kill it? [y/N] Aborted.\n");
  stdinIsTerminal = saved;
}

}  // namespace
}  // namespace vorn::cmd
