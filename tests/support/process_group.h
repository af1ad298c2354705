#pragma once

#include <sys/types.h>

#include <vector>

namespace vorn::testing {

// The processes of a process group that have not ended. Zombies, which have
// ended and only wait to be reaped by whoever inherited them, do not count.
std::vector<pid_t> runningInGroup(pid_t group);

}  // namespace vorn::testing
