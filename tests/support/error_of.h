#pragma once

#include <functional>
#include <string>

namespace vorn::testing {

// The message of the vorn::Error that f throws; empty when it throws none.
std::string errorOf(const std::function<void()>& f);

// Like errorOf, and a test failure when f throws nothing.
std::string requiredErrorOf(const std::function<void()>& f);

}  // namespace vorn::testing
