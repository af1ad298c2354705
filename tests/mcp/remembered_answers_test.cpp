/*
 * Checks a cache of what the platform said about bearer tokens, with the time passed in by the
 * caller rather than read from a clock. Accepted and refused verdicts last for the span given,
 * while an unknown one is not kept. The two kinds are bounded apart, so a flood of one cannot
 * empty the other, yet a token has one current verdict across both.
 */
#include "mcp/remembered_answers.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::mcp {
namespace {

using namespace std::chrono_literals;
using Clock = RememberedAnswers::Clock;

const Clock::time_point kAsked = Clock::time_point{} + 1000s;

TEST(RememberedAnswers, KeepsWhatThePlatformSaidForItsSpanButNotThatItCouldNotSay) {
  struct Case {
    const char* name;
    BearerVerdict verdict;
    bool remembered;
  } cases[] = {
      {"accepted, naming an organisation", {BearerStanding::accepted, "o1"}, true},
      {"accepted, naming none", BearerStanding::accepted, true},
      {"refused", BearerStanding::refused, true},
      {"unknown", BearerStanding::unknown, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RememberedAnswers answers(60s, 8);
    answers.remember("d", c.verdict, kAsked);
    // With a span of 60 seconds the answer is found at 59 and gone at exactly 60.
    for (auto later : {0s, 59s}) {
      EXPECT_EQ(answers.find("d", kAsked + later), c.remembered ? std::optional(c.verdict) : std::nullopt);
    }
    EXPECT_EQ(answers.find("d", kAsked + 60s), std::nullopt) << "expired";
    EXPECT_EQ(answers.find("other", kAsked), std::nullopt);
  }
}

TEST(RememberedAnswers, NoNumberOfRefusedTokensPushesAnAcceptedOneOut) {
  // The bound of 2 holds for each kind: of the refused tokens 0 to 99 only 98 and 99 stay, and the
  // accepted one is not touched.
  RememberedAnswers answers(60s, 2);
  answers.remember("accepted", {BearerStanding::accepted, "o1"}, kAsked);
  for (int n = 0; n < 100; ++n) answers.remember("refused " + std::to_string(n), BearerStanding::refused, kAsked);
  EXPECT_EQ(answers.find("accepted", kAsked), BearerVerdict(BearerStanding::accepted, "o1"));
  EXPECT_EQ(answers.find("refused 99", kAsked), BearerVerdict(BearerStanding::refused));
  EXPECT_EQ(answers.find("refused 98", kAsked), BearerVerdict(BearerStanding::refused));
  EXPECT_EQ(answers.find("refused 97", kAsked), std::nullopt) << "the oldest of its kind went first";

  answers.remember("second", BearerStanding::accepted, kAsked + 1s);
  // This is the third accepted verdict against a bound of 2, so the oldest goes, though it is only
  // two seconds old.
  answers.remember("third", BearerStanding::accepted, kAsked + 2s);
  EXPECT_EQ(answers.find("accepted", kAsked + 2s), std::nullopt) << "accepted ones have a bound of their own";
  EXPECT_EQ(answers.find("second", kAsked + 2s), BearerVerdict(BearerStanding::accepted));
}

TEST(RememberedAnswers, ALaterVerdictTakesThePlaceOfTheOtherKind) {
  RememberedAnswers answers(60s, 8);
  answers.remember("d", {BearerStanding::accepted, "o1"}, kAsked);
  answers.remember("d", BearerStanding::refused, kAsked + 1s);
  // Both verdicts are within their span here, so an accepted one left behind under its own kind
  // could still be found.
  EXPECT_EQ(answers.find("d", kAsked + 2s), BearerVerdict(BearerStanding::refused));
  answers.remember("d", BearerStanding::accepted, kAsked + 3s);
  EXPECT_EQ(answers.find("d", kAsked + 4s), BearerVerdict(BearerStanding::accepted));
}

}  // namespace
}  // namespace vorn::mcp
