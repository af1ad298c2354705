#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn::cmd {

// The one id that ends with what the user typed (at least 4 characters,
// compared in lower case), so a long id can be given by its last characters.
// The noun names the kind of id in the errors: "alert id ... is too short".
std::string matchEnd(const std::vector<std::string>& ids, std::string_view given, std::string_view noun);

}  // namespace vorn::cmd
