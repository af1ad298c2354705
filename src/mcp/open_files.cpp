/*
 * Turns the process's limit of open files into a cap on connections, raising the soft limit first
 * so that the cap is reckoned from what the process really got.
 */
#include "mcp/open_files.h"

#include <sys/resource.h>

#include <algorithm>

#include <fmt/format.h>

#include "base/logger.h"

namespace vorn::mcp {

size_t connectionCapWithin(uint64_t openFiles) {
  // Compared before subtracting, since the unsigned difference would wrap to a huge number.
  uint64_t left = openFiles > kDescriptorsBesideConnections ? openFiles - kDescriptorsBesideConnections : 0;
  // The lower bound holds even when less is left: 10 spare descriptors still give
  // kLeastConnections.
  return static_cast<size_t>(std::clamp<uint64_t>(left, kLeastConnections, kMaxConnections));
}

size_t connectionCapForOpenFiles() {
  rlimit limit{};
  // With the limit unknown, the full cap is assumed.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return kMaxConnections;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised{limit.rlim_max, limit.rlim_max};
    // Past what the system allows a process, the soft limit stays.
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  size_t cap = connectionCapWithin(limit.rlim_cur);
  if (cap < kMaxConnections) {
    logging::record(logging::Level::warn,
                    fmt::format("open files are limited to {}, below the {} that {} connections need beside the "
                                "platform's: holding at most {} connections at once; raise the hard limit of open "
                                "files (ulimit -Hn, or LimitNOFILE for a service) to hold more",
                                limit.rlim_cur, kMaxConnections + kDescriptorsBesideConnections, kMaxConnections, cap));
  }
  return cap;
}

}  // namespace vorn::mcp
