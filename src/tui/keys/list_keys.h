#pragma once

#include <vector>

#include "tui/keys/key_table.h"

// The own keys of the two list screens: the projects and a project's apps.
namespace vorn::tui {

std::vector<KeyBinding> projectsScreenKeys();
std::vector<KeyBinding> appsScreenKeys();

}  // namespace vorn::tui
