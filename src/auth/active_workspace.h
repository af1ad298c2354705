#pragma once

#include <string>

namespace vorn::auth {

// The name of the workspace whose stored sign-in this process loads and
// saves; empty means "default". Set once by the pre-run, before any sign-in
// is read.
const std::string& activeWorkspace();
void setActiveWorkspace(std::string name);

}  // namespace vorn::auth
