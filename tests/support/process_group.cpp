#include "support/process_group.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vorn::testing {

std::vector<pid_t> runningInGroup(pid_t group) {
  std::vector<pid_t> running;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // "pid (command) state ppid pgrp ...": the command may hold any byte,
    // so the fields are read after its last ")".
    size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;  // ended while being read
    std::istringstream fields(stat.substr(end + 1));
    char state = 0;
    pid_t parent = 0, pgrp = 0;
    if (!(fields >> state >> parent >> pgrp)) continue;
    if (pgrp == group && state != 'Z' && state != 'X') running.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return running;
}

}  // namespace vorn::testing
