#include "projectfile/vorn_config.h"

#include <array>
#include <charconv>

namespace vorn::projectfile {

namespace {

std::string shortestDecimal(double value) {
  // Fixed notation without a precision is the shortest text that reads back
  // as the same double; 1e308 needs 309 digits.
  std::array<char, 400> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::string DatabaseConfig::versionString() const {
  struct Text {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return shortestDecimal(d); }
    std::string operator()(const OtherTomlValue& other) const { return other.text; }
  };
  return std::visit(Text{}, version);
}

std::string JobConfig::appName(const std::string& app) const { return app + "-" + name; }

}  // namespace vorn::projectfile
