#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/process.h"

namespace vorn::testing {

// The system's program folders: the search path of the children the tests
// start, and the only place the tests take their tools from. A tool of the
// machine user's own (a version manager's shims, say) can take seconds to
// start on a busy machine, or be another version.
inline constexpr const char* systemPath = "/usr/local/bin:/usr/bin:/bin";

// The path of a program installed in the system's folders; nothing when it
// is not installed.
inline std::optional<std::string> systemProgram(std::string_view name) {
  return process::findExecutable(name, systemPath);
}

}  // namespace vorn::testing
