#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mcp/server.h"

// Reading the arguments of a tool call.
namespace vorn::mcp {

// The named argument when it is a non-empty JSON string, unchanged; throws
// "argument %q is required" otherwise.
std::string requiredText(const Arguments& args, std::string_view name);

// The named argument when it is a JSON string, else empty.
std::string optionalText(const Arguments& args, std::string_view name);

// The named argument when it is a JSON number, cut toward zero: the default
// for none, for a value below 1 or one too large for a 64-bit integer; the
// maximum for one above it.
int64_t boundedCount(const Arguments& args, std::string_view name, int64_t fallback, int64_t maximum);

}  // namespace vorn::mcp
