/*
 * Keeps one workspace name for the whole process, read by reference.
 */
#include "auth/active_workspace.h"

namespace vorn::auth {

namespace {
std::string active;
}

const std::string& activeWorkspace() { return active; }

void setActiveWorkspace(std::string name) { active = std::move(name); }

}  // namespace vorn::auth
