/*
 * Checks that the connection cap is the open-file limit less kDescriptorsBesideConnections, held
 * between kLeastConnections and kMaxConnections: one file short of what is needed costs one
 * connection, and a limit of 0 does not wrap round.
 */
#include "mcp/open_files.h"

#include <gtest/gtest.h>

namespace vorn::mcp {
namespace {

TEST(ConnectionCap, IsWhatTheOpenFilesLeavePastThePlatformsAndTheServersOwn) {
  const size_t needed = kMaxConnections + kDescriptorsBesideConnections;
  struct Case {
    uint64_t openFiles;
    size_t cap;
  } cases[] = {
      {1 << 20, kMaxConnections},
      {needed, kMaxConnections},
      {needed - 1, kMaxConnections - 1},
      {1024, 1024 - kDescriptorsBesideConnections},
      {kDescriptorsBesideConnections, kLeastConnections},
      {0, kLeastConnections},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.openFiles);
    EXPECT_EQ(connectionCapWithin(c.openFiles), c.cap);
  }
}

}  // namespace
}  // namespace vorn::mcp
