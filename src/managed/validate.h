#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::managed {

// One database declared in the project file.
struct Spec {
  std::string name;
  std::string engine;
  std::string version;
  std::int64_t sizeGB = 0;
  std::string env;  // the app's variable that receives the URL

  bool operator==(const Spec&) const = default;
};

// Checks the declared databases of the app in order and gives them with
// their defaults filled in (engine alias, version, size, variable). Throws
// the first failure, naming the database.
std::vector<Spec> validate(std::string_view app, const std::vector<Spec>& specs);

}  // namespace vorn::managed
