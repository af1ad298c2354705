/*
 * Checks how a bearer token is read out of a request's authorization field, over a table in which
 * an empty expected token stands for a refusal, each case run inside withStep so that the error
 * must keep its type under an added step.
 */
#include "mcp/http_handler.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vorn::mcp {
namespace {

TEST(BearerToken, ReadsTheTokenOrRefusesWithATypedErrorThatSurvivesWrapping) {
  struct Case {
    std::optional<std::string> authorization;  // none: no such header
    std::string token;                         // empty: refused
  };
  const std::vector<Case> cases = {
      {"Bearer tok", "tok"},     {"bEaReR   tok  ", "tok"}, {std::nullopt, ""},
      {"Bearer", ""},            {"Bearer    ", ""},        {"Basic dXNlcjpwdw==", ""},
      {"Bearertok", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.authorization.value_or("(no header)"));
    HttpRequest request{.method = "POST", .target = "/mcp", .headers = {}};
    if (c.authorization) request.headers.emplace_back("authorization", *c.authorization);
    try {
      EXPECT_EQ(withStep("admit", [&] { return bearerToken(request); }), c.token);
      // Reached only when nothing was thrown, so a case that expects a refusal fails here even if
      // the returned token was empty too.
      EXPECT_FALSE(c.token.empty()) << "a header to refuse was accepted";
    } catch (const Error& e) {
      EXPECT_TRUE(c.token.empty()) << e.message();
      EXPECT_EQ(e.message(), "admit: unauthorized");
      EXPECT_NE(findError<UnauthorizedError>(e), nullptr);
    }
  }
}

}  // namespace
}  // namespace vorn::mcp
