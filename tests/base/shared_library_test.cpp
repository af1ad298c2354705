/*
 * Loads the C library by name, calls a function bound from it, and checks that errors name the
 * library and the missing function.
 */
#include "base/shared_library.h"

#include <gtest/gtest.h>

#include "support/error_of.h"

namespace vorn {
namespace {

using testing::errorOf;

TEST(SharedLibrary, BindsFunctionsAndNamesWhatIsMissing) {
  SharedLibrary libc("libc.so.6");
  size_t (*length)(const char*) = nullptr;
  libc.bind(length, "strlen");
  EXPECT_EQ(length("vorn"), 4u);

  EXPECT_EQ(errorOf([&] { libc.bind(length, "no_such_function"); }), "load libc.so.6: no_such_function is missing");
  // Only the start is compared; the reason after it may vary by system.
  EXPECT_EQ(errorOf([] { SharedLibrary("libno-such-library.so.9"); }).rfind("load libno-such-library.so.9: ", 0), 0u);
}

}  // namespace
}  // namespace vorn
