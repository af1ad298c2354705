/*
 * Checks that errors keep their type and gain readable texts as they pass through layers of steps.
 * Wrapping puts a step's name before the message or replaces the message, while findError still
 * reaches the typed error inside. Exceptions from libraries are turned into the same kind of error
 * with their texts cleaned.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>

#include <nlohmann/json.hpp>

namespace vorn {
namespace {

// A typed error that writes nothing but its constructor.
class ProbeError : public TypedError<ProbeError> {
 public:
  ProbeError() : TypedError("probe") {}
};

// The message grows from the inside out: "probe" becomes "inner step: probe", which the outer
// handler then quotes in a text of its own.
TEST(Error, TypedErrorSurvivesWrappingAndTextsNest) {
  try {
    try {
      try {
        throw ProbeError();
      } catch (...) {
        throw wrapCurrent("inner step");
      }
    } catch (...) {
      // Unlike wrapCurrent, this sets the whole message and adds nothing by itself, so the inner
      // text has to be fetched and put in by hand.
      throw wrapCurrentAs("token refresh failed (" + errorText(std::current_exception()) + ") — try again");
    }
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "token refresh failed (inner step: probe) — try again");
    // The replaced text does not cut the chain: the original error is still found by its type, two
    // wrappers down.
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
  // A step that succeeds hands its result through unchanged.
  EXPECT_EQ(withStep("compute", [] { return 42; }), 42);
}

// Library exceptions read as messages of the program: no library tags, and
// nothing that steers a terminal.
TEST(Error, LibraryExceptionsGetCleanTexts) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::string text;
  } cases[] = {
      {"JSON output", [] { (void)nlohmann::json("\xff").dump(); }, "invalid UTF-8 byte at index 0: 0xFF"},
      {"JSON input", [] { nlohmann::json::parse("{").dump(); },
       "parse error at line 1, column 2: syntax error while parsing object key - unexpected end of input; "
       "expected string literal"},
      {"file system",
       [] {
         throw std::filesystem::filesystem_error("cannot open", "/no/such",
                                                 std::make_error_code(std::errc::no_such_file_or_directory));
       },
       "cannot open: No such file or directory [/no/such]"},
      {"memory", [] { throw std::bad_alloc(); }, "out of memory"},
      {"plain", [] { throw std::runtime_error("connection refused"); }, "connection refused"},
      {"quoting what it read", [] { throw std::runtime_error("bad banner \x1b]0;x\a\xff"); },
       "bad banner \\x1b]0;x\\x07\\xff"},
      // Already in the program's words, line breaks and all.
      {"the program's own", [] { throw Error("several replicas run\nrunning replicas:"); },
       "several replicas run\nrunning replicas:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.fail();
      ADD_FAILURE() << "no exception";
    } catch (...) {
      // All three ways to a text have to agree. They run inside the handler because the current
      // exception exists only there.
      EXPECT_EQ(errorText(std::current_exception()), c.text);
      EXPECT_EQ(captureError(std::current_exception())->message(), c.text);
      EXPECT_EQ(wrapCurrent("save token").message(), "save token: " + c.text);
    }
  }
}

TEST(Error, ExitCodeErrorCarriesItsCode) {
  try {
    withStep("run remote", [] { throw ExitCodeError(3); });
  } catch (const Error& e) {
    // The code is found through the wrapper that withStep adds, and the inner error keeps its own
    // message without the step's name.
    const auto* exit = findError<ExitCodeError>(e);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->code(), 3);
    EXPECT_EQ(exit->message(), "exit status 3");
  }
}

}  // namespace
}  // namespace vorn
