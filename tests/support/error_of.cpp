/*
 * Runs a callable and turns the vorn::Error it throws into its message; exceptions of other types
 * pass through.
 */
#include "support/error_of.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace vorn::testing {

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.message();
  }
  return "";
}

std::string requiredErrorOf(const std::function<void()>& f) {
  std::string message = errorOf(f);
  if (message.empty()) ADD_FAILURE() << "no error";
  return message;
}

}  // namespace vorn::testing
