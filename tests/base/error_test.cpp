#include "base/error.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

class ProbeError : public Error {
 public:
  ProbeError() : Error("probe") {}
  std::shared_ptr<const Error> clone() const override { return std::make_shared<ProbeError>(*this); }
};

TEST(Error, TypedErrorSurvivesWrappingAndTextsNest) {
  try {
    try {
      try {
        throw ProbeError();
      } catch (...) {
        throw wrapCurrent("inner step");
      }
    } catch (...) {
      throw wrapCurrentAs("token refresh failed (" + errorText(std::current_exception()) + ") — try again");
    }
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "token refresh failed (inner step: probe) — try again");
    EXPECT_NE(findError<ProbeError>(e), nullptr);
    EXPECT_EQ(findError<ExitCodeError>(e), nullptr);
  }
}

TEST(Error, WithStepWrapsForeignExceptions) {
  try {
    withStep("list deployments", [] { throw std::runtime_error("connection refused"); });
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "list deployments: connection refused");
  }
  EXPECT_EQ(withStep("compute", [] { return 42; }), 42);
}

TEST(Error, ExitCodeErrorCarriesItsCode) {
  try {
    withStep("run remote", [] { throw ExitCodeError(3); });
  } catch (const Error& e) {
    const auto* exit = findError<ExitCodeError>(e);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->code(), 3);
    EXPECT_EQ(exit->message(), "exit status 3");
  }
}

}  // namespace
}  // namespace vorn
