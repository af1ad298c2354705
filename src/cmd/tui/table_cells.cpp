/*
 * Gives table cells their text; the optional overload passes a present value on to the string one,
 * so a value that is present but empty also becomes "-".
 */
#include "cmd/tui/table_cells.h"

namespace vorn::cmd {

std::string orDash(const std::string& value) { return value.empty() ? "-" : value; }

std::string orDash(const std::optional<std::string>& value) { return value ? orDash(*value) : "-"; }

std::string trueFalse(bool value) { return value ? "true" : "false"; }

}  // namespace vorn::cmd
