#pragma once

#include <optional>
#include <string>

// Cell texts shared by the view's data tables.
namespace vorn::cmd {

// The value, or "-" where a table marks an empty or absent value.
std::string orDash(const std::string& value);
std::string orDash(const std::optional<std::string>& value);

std::string trueFalse(bool value);

}  // namespace vorn::cmd
