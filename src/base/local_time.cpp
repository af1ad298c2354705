#include "base/local_time.h"

#include <ctime>

namespace vorn {

std::string formatLocal(std::chrono::system_clock::time_point time, const char* layout) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  if (std::chrono::system_clock::from_time_t(seconds) > time) --seconds;  // whole seconds toward the past
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[128];
  size_t n = std::strftime(buffer, sizeof buffer, layout, &local);
  return std::string(buffer, n);
}

}  // namespace vorn
