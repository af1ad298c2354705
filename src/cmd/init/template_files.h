#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vorn::cmd {

// Every file under templates/ of the source tree, compiled into the program
// at build time, by its path below templates/ ("go/main.go").
const std::map<std::string, std::string_view>& templateFiles();

}  // namespace vorn::cmd
