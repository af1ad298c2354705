#include "mcp/args.h"

#include <cmath>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"

namespace vorn::mcp {

namespace {

const nlohmann::json* find(const Arguments& args, std::string_view name) {
  if (!args.is_object()) return nullptr;
  auto found = args.find(name);
  return found == args.end() ? nullptr : &*found;
}

}  // namespace

std::string requiredText(const Arguments& args, std::string_view name) {
  const nlohmann::json* value = find(args, name);
  if (value == nullptr || !value->is_string() || value->get_ref<const std::string&>().empty()) {
    throw Error(fmt::format("argument {} is required", text::quoted(name)));
  }
  return value->get<std::string>();
}

std::string optionalText(const Arguments& args, std::string_view name) {
  const nlohmann::json* value = find(args, name);
  return value != nullptr && value->is_string() ? value->get<std::string>() : "";
}

int64_t boundedCount(const Arguments& args, std::string_view name, int64_t fallback, int64_t maximum) {
  const nlohmann::json* value = find(args, name);
  if (value == nullptr || !value->is_number()) return fallback;
  // The float is compared before it is converted: 2^63 itself, the value the
  // largest 64-bit integer's text reads as, no longer fits.
  double number = std::trunc(value->get<double>());
  // Below 1 means the default too: no limit at all would let a reply grow
  // past the maximum that keeps it within the model's context.
  if (!(number >= 1) || number >= 9223372036854775808.0) return fallback;
  auto count = static_cast<int64_t>(number);
  return count > maximum ? maximum : count;
}

}  // namespace vorn::mcp
