#pragma once

#include <string_view>

namespace vorn::cmd {

// Stands where deploy hands over to managed databases, scheduled jobs and
// previews until those steps are part of the program: throws
// "<what> is not supported yet".
[[noreturn]] void notSupportedYet(std::string_view what);

}  // namespace vorn::cmd
