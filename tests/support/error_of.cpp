#include "support/error_of.h"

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

}  // namespace vorn::testing
