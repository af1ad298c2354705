#include <chrono>

#include "tui/keys/palette.h"
#include "tui/keys/search.h"

namespace vorn::tui {

namespace {
constexpr size_t kActivityKept = 100;
}

void record(Model& m, const std::vector<std::string>& args) {
  m.activity.push_back(Activity{.at = std::chrono::system_clock::now(), .cmd = commandLine(args)});
  if (m.activity.size() > kActivityKept) {
    m.activity.erase(m.activity.begin(), m.activity.end() - kActivityKept);
  }
}

}  // namespace vorn::tui
